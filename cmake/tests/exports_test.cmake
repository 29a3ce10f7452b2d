# Compares what a shared library exports (nm -D --defined-only, demangled) with its kept list, so
# that an accidental export fails. Left out: the linker's own marks, the sanitizers' and the C++
# standard library's instantiations, which the library does not choose.
# cmake -DLIBRARY=... -DKEPT=... -P exports_test.cmake
# (-DNM_OUTPUT=file in place of LIBRARY compares a kept listing of nm, for the script's own test.)
if(DEFINED NM_OUTPUT)
  file(READ ${NM_OUTPUT} out)
else()
  execute_process(COMMAND nm -D -C --defined-only ${LIBRARY} RESULT_VARIABLE rc OUTPUT_VARIABLE out
                  ERROR_VARIABLE err TIMEOUT 60)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "nm ${LIBRARY} failed: ${err}")
  endif()
  set(NM_OUTPUT ${LIBRARY})
endif()
string(REPLACE "\n" ";" lines "${out}")
set(exported)
foreach(line IN LISTS lines)
  if(NOT line MATCHES "^[0-9a-f]+ [A-Za-z] (.+)$")
    continue()
  endif()
  set(name "${CMAKE_MATCH_1}")
  # A standard library name, after its return type at most (which holds no "<" or ","): a
  # "std::" inside the template arguments of a name of the library's own does not make it one.
  if(name MATCHES "^(_edata|_end|__bss_start|_init|_fini)$" OR name MATCHES "^__(asan|ubsan|lsan|odr_asan|sanitizer)"
     OR name MATCHES "^([a-z ]+ for )?([^(<,]* )?(std|__gnu_cxx)::")
    continue()
  endif()
  list(APPEND exported "${name}")
endforeach()
list(REMOVE_DUPLICATES exported)
list(SORT exported)

file(STRINGS ${KEPT} kept_lines)
set(kept)
foreach(line IN LISTS kept_lines)
  if(line STREQUAL "" OR line MATCHES "^#")
    continue()
  endif()
  list(APPEND kept "${line}")
endforeach()
list(SORT kept)

set(extra ${exported})
list(REMOVE_ITEM extra ${kept})
set(missing ${kept})
if(exported)
  list(REMOVE_ITEM missing ${exported})
endif()
if(extra OR missing)
  list(JOIN extra "\n  " e)
  list(JOIN missing "\n  " m)
  message(FATAL_ERROR "${NM_OUTPUT} exports other than ${KEPT} keeps.\nExported, not kept:\n  ${e}\nKept, not exported:\n  ${m}")
endif()
