include(${CMAKE_CURRENT_LIST_DIR}/layers.cmake)
harbelin_read_layers(${PROJECT_SOURCE_DIR}/cmake/layers.txt)

# harbelin_folder_source(folder out): where a folder of the layer table lives.
function(harbelin_folder_source folder out)
  if(folder STREQUAL "support")
    set(${out} ${PROJECT_SOURCE_DIR}/tests/support PARENT_SCOPE)
  else()
    set(${out} ${PROJECT_SOURCE_DIR}/src/${folder} PARENT_SCOPE)
  endif()
endfunction()

# harbelin_link_folder(dir folder source): makes dir/<folder> show the headers of source: a link
# to it, or, for a folder that holds other folders of the table (platform/), one link per
# header, so that the folders inside stay out of sight.
function(harbelin_link_folder dir folder source)
  set(holds_others FALSE)
  foreach(other ${HARBELIN_LAYER_FOLDERS})
    if(other MATCHES "^${folder}/")
      set(holds_others TRUE)
    endif()
  endforeach()
  if(holds_others)
    file(MAKE_DIRECTORY ${dir}/${folder})
    file(GLOB headers CONFIGURE_DEPENDS ${source}/*.h)
    foreach(header ${headers})
      get_filename_component(file_name ${header} NAME)
      file(CREATE_LINK ${header} ${dir}/${folder}/${file_name} SYMBOLIC)
    endforeach()
  else()
    get_filename_component(parent ${dir}/${folder} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${source} ${dir}/${folder} SYMBOLIC)
  endif()
endfunction()

# harbelin_include_dir(folder out): <build>/include/<library>, the one include directory of a
# folder's library and of its tests: links to the folder and to every folder it builds on, and
# nothing else, made anew at each configure.
function(harbelin_include_dir folder out)
  harbelin_layer_key(${folder} key)
  harbelin_layer_name(${folder} name)
  set(dir ${PROJECT_BINARY_DIR}/include/${name})
  get_property(made GLOBAL PROPERTY harbelin_made_${name})
  if(NOT made)
    file(REMOVE_RECURSE ${dir})
    file(MAKE_DIRECTORY ${dir})
    foreach(seen ${folder} ${HARBELIN_SEES_${key}})
      harbelin_folder_source(${seen} source)
      harbelin_link_folder(${dir} ${seen} ${source})
    endforeach()
    set_property(GLOBAL PROPERTY harbelin_made_${name} TRUE)
  endif()
  set(${out} ${dir} PARENT_SCOPE)
endfunction()

# harbelin_library(folder [DEPS ...]): the library of a folder of cmake/layers.txt, made of its
# *.cpp (an INTERFACE library while it has none). It links the libraries of the folders its line
# of the table names, and the outside libraries of DEPS; it sees only their headers.
function(harbelin_library folder)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  if(NOT folder IN_LIST HARBELIN_LAYER_FOLDERS)
    message(FATAL_ERROR "harbelin_library(${folder}): no line of cmake/layers.txt names it")
  endif()
  harbelin_layer_key(${folder} key)
  harbelin_layer_name(${folder} name)
  set(uses "")
  foreach(use ${HARBELIN_USES_${key}})
    harbelin_layer_name(${use} use_name)
    list(APPEND uses ${use_name})
  endforeach()
  harbelin_folder_source(${folder} source)
  file(GLOB sources CONFIGURE_DEPENDS ${source}/*.cpp)
  list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
  if(sources)
    add_library(${name} STATIC ${sources})
    harbelin_include_dir(${folder} dir)
    target_include_directories(${name} PRIVATE ${dir})
    target_link_libraries(${name} PUBLIC ${uses} ${ARG_DEPS})
  else()
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE ${uses} ${ARG_DEPS})
  endif()
endfunction()

# harbelin_sees(target folder): target includes what the folder's library may include.
function(harbelin_sees target folder)
  harbelin_include_dir(${folder} dir)
  target_include_directories(${target} PRIVATE ${dir})
endfunction()

# harbelin_tests(dir [AS folder] [MATCHING pattern]): one test program per tests/<dir>/*_test.cpp
# (or per file the pattern matches), linked with the library of the folder (dir itself unless AS
# names another) and the test fixtures. A test sees what that library sees, tests/support and
# tests/<dir>.
function(harbelin_tests dir)
  cmake_parse_arguments(ARG "" "AS;MATCHING" "" ${ARGN})
  set(folder ${dir})
  if(ARG_AS)
    set(folder ${ARG_AS})
  endif()
  set(pattern *_test.cpp)
  if(ARG_MATCHING)
    set(pattern ${ARG_MATCHING})
  endif()
  file(GLOB tests CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/${dir}/${pattern})
  if(NOT tests)
    return()
  endif()
  harbelin_layer_name(${folder} name)
  get_filename_component(prefix ${dir} NAME)
  set(test_dir ${PROJECT_BINARY_DIR}/include/tests_${prefix})
  file(REMOVE_RECURSE ${test_dir})
  harbelin_link_folder(${test_dir} support ${PROJECT_SOURCE_DIR}/tests/support)
  harbelin_link_folder(${test_dir} ${dir} ${PROJECT_SOURCE_DIR}/tests/${dir})
  foreach(test_source ${tests})
    get_filename_component(test_name ${test_source} NAME_WE)
    set(target ${prefix}_${test_name})
    add_executable(${target} ${test_source})
    harbelin_sees(${target} ${folder})
    target_include_directories(${target} PRIVATE ${test_dir})
    target_link_libraries(${target} PRIVATE ${name} harbelin_test_support GTest::gtest
                                            GTest::gtest_main)
    target_compile_definitions(${target} PRIVATE
      HARBELIN_SOURCE_DIR="${PROJECT_SOURCE_DIR}" HARBELIN_BINARY_DIR="${PROJECT_BINARY_DIR}"
      HARBELIN_ANSI_CORPUS_DIR="${HARBELIN_ANSI_CORPUS}")
    gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
  endforeach()
endfunction()

# harbelin_embed_file(target input name): generates <build>/generated/<name>.inc, the bytes of
# input as an array initialiser, regenerated when input changes, for target's sources to include.
function(harbelin_embed_file target input name)
  set(output ${PROJECT_BINARY_DIR}/generated/${name}.inc)
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${input} -DOUTPUT=${output}
            -P ${PROJECT_SOURCE_DIR}/cmake/embed_file.cmake
    DEPENDS ${input} ${PROJECT_SOURCE_DIR}/cmake/embed_file.cmake
    COMMENT "Embedding ${input}")
  target_sources(${target} PRIVATE ${output})
  target_include_directories(${target} PRIVATE ${PROJECT_BINARY_DIR}/generated)
endfunction()
