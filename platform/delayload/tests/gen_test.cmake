# The generator's choices on crafted listings: which functions get a stub (strong ones of the
# back matching the pattern, thunks and const members too, none the front defines in any form,
# no weak ones), and the build failing on back data the front lacks.
# cmake -DGEN=delayload_gen.cmake -DDATA=dir -DWORK=dir -P gen_test.cmake
set(forward "^_Z(T[hvc][hvn0-9_]+)?NK?3toy")
set(data "^_Z(T[VIST])?NK?3toy")
file(MAKE_DIRECTORY ${WORK})

execute_process(COMMAND ${CMAKE_COMMAND} -DBACK_NM=${DATA}/back.nm -DFRONT_NM=${DATA}/front.nm
                        -DFORWARD=${forward} -DREQUIRE_DATA=${data} -DFRONT=toyfront
                        -DOUT_LIST=${WORK}/forwarded.txt -P ${GEN}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the generator failed on a good listing: ${out}${err}")
endif()
file(READ ${WORK}/forwarded.txt got)
file(READ ${DATA}/forwarded.txt expected)
if(NOT got STREQUAL expected)
  message(FATAL_ERROR "stubs for:\n${got}\nexpected:\n${expected}")
endif()

execute_process(COMMAND ${CMAKE_COMMAND} -DBACK_NM=${DATA}/back_data.nm -DFRONT_NM=${DATA}/front.nm
                        -DFORWARD=${forward} -DREQUIRE_DATA=${data} -DFRONT=toyfront
                        -DOUT_LIST=${WORK}/data.txt -P ${GEN}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(rc EQUAL 0)
  message(FATAL_ERROR "the generator passed a back that defines data of its own")
endif()
foreach(name "toyfront: the back's objects define data that the front must define itself"
             "_ZTVN3toy4LoneE (V)" "_ZTIN3toy4LoneE (V)" "_ZTSN3toy4LoneE (V)"
             "_ZN3toy7counterE (B)" "_ZN3toy5limitE (R)" "_ZN3toy4seenE (u)")
  string(FIND "${err}" "${name}" at)
  if(at LESS 0)
    message(FATAL_ERROR "the failure does not name \"${name}\":\n${err}")
  endif()
endforeach()
foreach(name "_ZN5other4dataE" "_ZN3toy5greetEv")
  string(FIND "${err}" "${name}" at)
  if(at GREATER_EQUAL 0)
    message(FATAL_ERROR "the failure names ${name}, which it must not:\n${err}")
  endif()
endforeach()
