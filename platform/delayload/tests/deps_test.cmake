# A program that links only a front library is not built without the back it will load: building
# the program alone (cmake --build --target <program>) builds the back too, so that its first call
# finds a back that is there and current. Read from the build's own graph (Ninja only).
# cmake -DNINJA=ninja -DBUILD=dir -DPAIRS=program=back-file;... -P deps_test.cmake (the back's file
# name without its version numbers)
foreach(pair IN LISTS PAIRS)
  string(REPLACE "=" ";" pair "${pair}")
  list(GET pair 0 program)
  list(GET pair 1 back)
  execute_process(COMMAND ${NINJA} -C ${BUILD} -t inputs ${program}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE inputs ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "ninja -t inputs ${program} failed: ${err}")
  endif()
  string(REPLACE "." "\\." re "${back}")
  if(NOT inputs MATCHES "(^|[/\n])${re}(\\.[0-9.]+)?\n")
    message(FATAL_ERROR "building ${program} does not build ${back}, which it loads")
  endif()
endforeach()
