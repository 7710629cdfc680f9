# Reads cmake/layers.txt, for the build and for the layer check alike.
#   harbelin_read_layers(file): HARBELIN_LAYER_FOLDERS, the folders in the table's order, and
#   for each folder F HARBELIN_USES_<F> (the folders of its line), HARBELIN_SEES_<F> (all
#   folders whose headers it sees) and HARBELIN_SHOWS_<F> (those it passes on to the folders that
#   build on it), with "/" in F written as "_". A use written "folder(private)" is seen by F
#   alone: F shows only its other uses and what they show.
macro(harbelin_read_layers file)
  file(STRINGS ${file} _layer_lines REGEX "^[a-z/]+:")
  set(HARBELIN_LAYER_FOLDERS "")
  foreach(_line ${_layer_lines})
    string(REGEX MATCH "^([a-z/]+):(.*)$" _ "${_line}")
    set(_folder ${CMAKE_MATCH_1})
    string(STRIP "${CMAKE_MATCH_2}" _entries)
    separate_arguments(_entries)
    string(REPLACE "/" "_" _key ${_folder})
    set(_uses "")
    set(_sees "")
    set(_shows "")
    foreach(_entry ${_entries})
      string(REGEX REPLACE "\\(private\\)$" "" _use "${_entry}")
      if(NOT _use IN_LIST HARBELIN_LAYER_FOLDERS)
        message(FATAL_ERROR "${file}: ${_folder} builds on ${_use}, which no line above names")
      endif()
      # The folders above are all known by now, so the closure is one step per use.
      string(REPLACE "/" "_" _use_key ${_use})
      list(APPEND _uses ${_use})
      list(APPEND _sees ${_use} ${HARBELIN_SHOWS_${_use_key}})
      if(_use STREQUAL _entry)
        list(APPEND _shows ${_use} ${HARBELIN_SHOWS_${_use_key}})
      endif()
    endforeach()
    list(REMOVE_DUPLICATES _sees)
    list(REMOVE_DUPLICATES _shows)
    set(HARBELIN_USES_${_key} ${_uses})
    set(HARBELIN_SEES_${_key} ${_sees})
    set(HARBELIN_SHOWS_${_key} ${_shows})
    list(APPEND HARBELIN_LAYER_FOLDERS ${_folder})
  endforeach()
endmacro()

# harbelin_layer_key(folder out): the variable suffix of a folder.
function(harbelin_layer_key folder out)
  string(REPLACE "/" "_" key ${folder})
  set(${out} ${key} PARENT_SCOPE)
endfunction()

# harbelin_layer_name(folder out): the library of a folder, harbelin_<last part>.
function(harbelin_layer_name folder out)
  if(folder STREQUAL "support")
    set(${out} harbelin_test_support PARENT_SCOPE)
  else()
    get_filename_component(last ${folder} NAME)
    set(${out} harbelin_${last} PARENT_SCOPE)
  endif()
endfunction()

# harbelin_folder_of(path out): the folder of the table that a path below src/ or tests/ lies in
# (the longest that prefixes it), or "".
function(harbelin_folder_of path out)
  set(best "")
  foreach(folder ${HARBELIN_LAYER_FOLDERS})
    string(LENGTH "${folder}" length)
    string(LENGTH "${best}" best_length)
    if(path MATCHES "^${folder}/" AND length GREATER best_length)
      set(best ${folder})
    endif()
  endforeach()
  set(${out} "${best}" PARENT_SCOPE)
endfunction()
