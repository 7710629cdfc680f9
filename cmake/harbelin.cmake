# harbelin_library(name DEPS ...): the library of one subsystem folder, src/<name>/*.cpp.
function(harbelin_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/${name}/*.cpp)
  list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
  if(sources)
    add_library(harbelin_${name} STATIC ${sources})
    target_include_directories(harbelin_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(harbelin_${name} PUBLIC ${ARG_DEPS})
  else()
    add_library(harbelin_${name} INTERFACE)
    target_include_directories(harbelin_${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(harbelin_${name} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# harbelin_tests(folder): one test program per tests/<folder>/*_test.cpp, linked with every library.
function(harbelin_tests folder)
  file(GLOB tests CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/${folder}/*_test.cpp)
  file(GLOB support CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/support/*.cpp)
  foreach(test_source ${tests})
    get_filename_component(test_name ${test_source} NAME_WE)
    set(target ${folder}_${test_name})
    add_executable(${target} ${test_source} ${support})
    target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
    target_link_libraries(${target} PRIVATE harbelin_core GTest::gtest GTest::gtest_main)
    target_compile_definitions(${target} PRIVATE
      HARBELIN_SOURCE_DIR="${PROJECT_SOURCE_DIR}" HARBELIN_BINARY_DIR="${PROJECT_BINARY_DIR}")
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
