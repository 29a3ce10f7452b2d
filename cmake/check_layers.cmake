# Fails when a source or header of a layered library includes a header of one of its layers that
# the including layer does not stand on (see vant_layered_library in Vant.cmake).
#
#   cmake -DROOT=<library's directory> -DDIRS=a,b,c -DDEPS_b=a -DDEPS_c=a,b [-DSTAMP=file]
#         -P check_layers.cmake
#
# DIRS are the layers, DEPS_<layer> what each stands on (commas separate). An include names a
# layer by its first path component ("commands/keys.h" is a header of commands). The layers'
# tests and fuzz targets are not looked at: they link what their layer stands on anyway.
cmake_policy(VERSION 3.25)
if(NOT ROOT OR NOT DIRS)
  message(FATAL_ERROR "check_layers: ROOT and DIRS are required")
endif()
string(REPLACE "," ";" dirs "${DIRS}")
set(failures)
foreach(layer IN LISTS dirs)
  string(REPLACE "," ";" deps "${DEPS_${layer}}")
  file(GLOB_RECURSE files RELATIVE ${ROOT} ${ROOT}/${layer}/*.h ${ROOT}/${layer}/*.cpp
       ${ROOT}/${layer}/*.c)
  list(FILTER files EXCLUDE REGEX "/tests/|/fuzz/")
  foreach(rel IN LISTS files)
    file(STRINGS ${ROOT}/${rel} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line IN LISTS lines)
      if(NOT line MATCHES "\"([^\"/]+)/[^\"]*\"")
        continue()
      endif()
      set(target ${CMAKE_MATCH_1})
      if(target STREQUAL layer OR NOT target IN_LIST dirs OR target IN_LIST deps)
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
