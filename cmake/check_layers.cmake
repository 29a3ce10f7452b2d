# Fails when a source or header of a layered library includes a header of one of its layers that
# the including layer does not stand on (see vant_layered_library in Vant.cmake).
#
#   cmake -DROOT=<library's directory> -DDIRS=a,b,b/c -DDEPS_b=a -DDEPS_b_c=a,b [-DSTAMP=file]
#         -P check_layers.cmake
#
# DIRS are the layers' directories, DEPS_<layer> what each stands on (commas separate; a "/" of
# a nested layer's directory is "_" in the variable's name). A file belongs to the deepest layer
# whose directory holds it, an include names the deepest layer whose directory begins its path
# ("commands/keys.h" is a header of commands). The layers' tests and fuzz targets are not looked
# at: they link what their layer stands on anyway.
cmake_policy(VERSION 3.25)
if(NOT ROOT OR NOT DIRS)
  message(FATAL_ERROR "check_layers: ROOT and DIRS are required")
endif()
string(REPLACE "," ";" dirs "${DIRS}")

# The deepest layer whose directory begins `path`, or none.
function(layer_of path out)
  set(best "")
  foreach(d IN LISTS dirs)
    string(LENGTH "${d}" n)
    string(LENGTH "${best}" b)
    if(path MATCHES "^${d}/" AND n GREATER b)
      set(best ${d})
    endif()
  endforeach()
  set(${out} "${best}" PARENT_SCOPE)
endfunction()

set(failures)
foreach(layer IN LISTS dirs)
  string(REPLACE "/" "_" id "${layer}")
  string(REPLACE "," ";" deps "${DEPS_${id}}")
  file(GLOB_RECURSE files RELATIVE ${ROOT} ${ROOT}/${layer}/*.h ${ROOT}/${layer}/*.cpp
       ${ROOT}/${layer}/*.c)
  list(FILTER files EXCLUDE REGEX "/tests/|/fuzz/")
  foreach(rel IN LISTS files)
    layer_of("${rel}" own)
    if(NOT own STREQUAL layer)
      continue()  # a file of a layer nested in this one
    endif()
    file(STRINGS ${ROOT}/${rel} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line IN LISTS lines)
      if(NOT line MATCHES "\"([^\"]+)\"")
        continue()
      endif()
      layer_of("${CMAKE_MATCH_1}" target)
      if(NOT target OR target STREQUAL layer OR target IN_LIST deps)
        continue()
      endif()
      string(STRIP "${line}" line)
      list(APPEND failures "${rel}: ${line} (${layer} does not stand on ${target})")
    endforeach()
  endforeach()
endforeach()
if(failures)
  list(JOIN failures "\n  " text)
  message(FATAL_ERROR "A layer includes a header of a layer it does not stand on:\n  ${text}")
endif()
if(STAMP)
  file(TOUCH ${STAMP})
endif()
