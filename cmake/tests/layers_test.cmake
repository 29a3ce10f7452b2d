# The include-direction check of layered libraries (check_layers.cmake) on a scratch tree of three
# layers: it passes while every include goes down or sideways within a layer, and fails, naming
# the file and the include, once one names a header of a layer above or beside it.
#   cmake -DSOURCE_DIR=<top> -DWORK=<scratch dir> -P layers_test.cmake
set(root ${WORK}/layers)
file(REMOVE_RECURSE ${root})
file(WRITE ${root}/low/low.h "#pragma once\n#include <string>\n")
file(WRITE ${root}/low/low.cpp "#include \"low/low.h\"\n")
file(WRITE ${root}/mid/mid.h "#pragma once\n#include \"low/low.h\"\n#include \"platform/x.h\"\n")
file(WRITE ${root}/mid/mid.cpp "#include \"mid/mid.h\"\n")
file(WRITE ${root}/mid/tests/mid_test.cpp "#include \"top/top.h\"\n")
file(WRITE ${root}/top/top.cpp "#include \"mid/mid.h\"\n  #  include \"low/low.h\"\n")
# A layer inside another's directory: top/part stands on low alone, top on it too.
file(WRITE ${root}/top/part/part.h "#pragma once\n#include \"low/low.h\"\n")
file(WRITE ${root}/top/uses_part.cpp "#include \"top/part/part.h\"\n")
set(check ${CMAKE_COMMAND} -DROOT=${root} -DDIRS=low,mid,top/part,top -DDEPS_low= -DDEPS_mid=low
    -DDEPS_top_part=low -DDEPS_top=low,mid,top/part -P ${SOURCE_DIR}/cmake/check_layers.cmake)

function(expect what rc_wanted)
  execute_process(COMMAND ${check} RESULT_VARIABLE rc ERROR_VARIABLE err OUTPUT_QUIET)
  if(rc_wanted EQUAL 0 AND NOT rc EQUAL 0)
    message(FATAL_ERROR "${what}: the check failed:\n${err}")
  elseif(NOT rc_wanted EQUAL 0 AND rc EQUAL 0)
    message(FATAL_ERROR "${what}: the check passed")
  endif()
  set(err "${err}" PARENT_SCOPE)
endfunction()

# Down, within a layer, outside the library and from a layer's tests: all allowed.
expect("clean tree" 0)

# An upward include in a header, as written with spaces after the hash.
file(WRITE ${root}/low/low.h "#pragma once\n# include \"mid/mid.h\"\n")
expect("upward include" 1)
string(FIND "${err}" "low/low.h: # include \"mid/mid.h\" (low does not stand on mid)" at)
if(at EQUAL -1)
  message(FATAL_ERROR "the failure does not name the include:\n${err}")
endif()

# A layer that is not among those a layer stands on, though below it in the list.
file(WRITE ${root}/low/low.h "#pragma once\n")
file(WRITE ${root}/mid/mid.cpp "#include \"mid/mid.h\"\n#include \"top/top.h\"\n")
expect("include of a layer not stood on" 1)
string(FIND "${err}" "mid/mid.cpp" at)
if(at EQUAL -1)
  message(FATAL_ERROR "the failure does not name the file:\n${err}")
endif()

# The nested layer's files are its own: one of them that includes the layer around it fails.
file(WRITE ${root}/mid/mid.cpp "#include \"mid/mid.h\"\n")
file(WRITE ${root}/top/part/part.h "#pragma once\n#include \"top/top.h\"\n")
expect("nested layer including the one around it" 1)
string(FIND "${err}" "top/part/part.h: #include \"top/top.h\" (top/part does not stand on top)" at)
if(at EQUAL -1)
  message(FATAL_ERROR "the failure does not name the nested layer's include:\n${err}")
endif()
file(REMOVE_RECURSE ${root})
