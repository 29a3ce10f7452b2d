# Fails when a program or shared library in the given directories has an RPATH or RUNPATH with an
# empty entry (which the loader reads as the current directory) or a relative one (resolved
# against wherever the program is started): either lets a library planted there be loaded.
# cmake -DDIRS=dir|dir... [-DLEAST=n] -P runpath_test.cmake
# Each directory's own files are checked (not its subdirectories); LEAST is the fewest ELF files
# the directories must hold, so that a moved output directory cannot pass by holding nothing.
string(REPLACE "|" ";" dirs "${DIRS}")
if(NOT DEFINED LEAST)
  set(LEAST 1)
endif()

set(checked 0)
set(faults "")
foreach(dir IN LISTS dirs)
  if(NOT IS_DIRECTORY "${dir}")
    message(FATAL_ERROR "no directory ${dir}")
  endif()
  file(GLOB files LIST_DIRECTORIES false "${dir}/*")
  foreach(f IN LISTS files)
    # The unversioned names of a library are links to the file itself.
    if(IS_SYMLINK "${f}")
      continue()
    endif()
    file(READ "${f}" magic LIMIT 4 HEX)
    if(NOT magic STREQUAL "7f454c46")
      continue()
    endif()
    execute_process(COMMAND readelf -d "${f}" RESULT_VARIABLE rc OUTPUT_VARIABLE out
                    ERROR_VARIABLE err TIMEOUT 30)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "readelf -d ${f} failed (${rc}): ${err}")
    endif()
    math(EXPR checked "${checked} + 1")
    string(REGEX MATCHALL "\\((RUNPATH|RPATH)\\)[^\n]*\\[[^]\n]*\\]" paths "${out}")
    foreach(line IN LISTS paths)
      string(REGEX REPLACE "^.*\\[([^]\n]*)\\]$" "\\1" path "${line}")
      # Entries are split by hand: a CMake list would hide an empty one at either end.
      if(path STREQUAL "" OR path MATCHES "(^:|::|:$)")
        string(APPEND faults "${f}: empty entry in [${path}]\n")
      endif()
      string(REPLACE ":" ";" entries "${path}")
      foreach(e IN LISTS entries)
        if(NOT e STREQUAL "" AND NOT e MATCHES "^(/|\\$ORIGIN(/|$)|\\$\\{ORIGIN\\}(/|$))")
          string(APPEND faults "${f}: relative entry '${e}' in [${path}]\n")
        endif()
      endforeach()
    endforeach()
  endforeach()
endforeach()

if(checked LESS LEAST)
  message(FATAL_ERROR "only ${checked} ELF files in ${DIRS}, expected at least ${LEAST}")
endif()
if(faults)
  message(FATAL_ERROR "RUNPATH entries that search the current or a relative directory:\n${faults}")
endif()
message(STATUS "${checked} files, no empty or relative RUNPATH entry")
