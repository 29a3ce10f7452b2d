# Installs the build to a fresh temporary prefix and checks the layout; builds the C test plug-in
# against the installed header and pkg-config file, and runs an installed program with nothing
# but its RUNPATH to find its libraries and nothing but the install to find its data.
# cmake -DBUILD_DIR=... -DSOURCE_DIR=... -DC_COMPILER=... -P install_test.cmake
string(RANDOM LENGTH 8 tag)
set(work ${BUILD_DIR}/tests/install-${tag})
set(prefix ${work}/prefix)
file(REMOVE_RECURSE ${work})
file(MAKE_DIRECTORY ${work}/home/config ${work}/home/state ${work}/home/data ${work}/home/cache)

function(fail what)
  file(REMOVE_RECURSE ${work})
  message(FATAL_ERROR "${what}")
endfunction()

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err
                  TIMEOUT 60)
  if(NOT rc EQUAL 0)
    fail("${ARGN} failed (${rc}):\n${out}\n${err}")
  endif()
  set(out "${out}" PARENT_SCOPE)
endfunction()

run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})

# The layout: what must be there, and what must not (test-only libraries, unversioned links
# only beside the versioned files of linked-against libraries).
foreach(f bin/findcmd bin/vistel lib/vant/libquiledit.so.2 lib/vant/libquiledit.so
          lib/vant/libvant_system.so.2 lib/vant/libdbgengine.so.2 lib/vant/libbindprompt.so
          share/vant/ZRNWMS21.MSG share/vant/ZRNFIND.MSG include/vant/quiledit/extension.h
          include/vant/quiledit/edit_handle.h lib/pkgconfig/vant-quiledit.pc)
  if(NOT EXISTS ${prefix}/${f})
    fail("the install lacks ${f}")
  endif()
endforeach()
foreach(pattern lib/vant/*qxsample* lib/vant/*qxt* lib/vant/*libtlist* lib/vant/*probe* lib/vant/*testkit*
                lib/vant/libbindprompt.so.* share/vant/Systest.msg share/vant/CORVTEST.STR)
  file(GLOB found ${prefix}/${pattern})
  if(found)
    fail("the install holds what only tests use: ${found}")
  endif()
endforeach()

# Programs find the libraries through their RUNPATH, the libraries each other through theirs.
run(readelf -d ${prefix}/bin/findcmd)
if(NOT out MATCHES "RUNPATH[^\n]*\\[\\$ORIGIN/\\.\\./lib/vant:\\$ORIGIN/\\.\\./lib\\]")
  fail("findcmd has no RUNPATH to lib/vant:\n${out}")
endif()
run(readelf -d ${prefix}/lib/vant/libquiledit.so.2)
if(NOT out MATCHES "SONAME[^\n]*\\[libquiledit\\.so\\.2\\]" OR NOT out MATCHES "RUNPATH[^\n]*\\[\\$ORIGIN\\]")
  fail("libquiledit.so.2 lacks its soname or RUNPATH:\n${out}")
endif()

# Nor does anything installed search the directory it is started from.
run(${CMAKE_COMMAND} "-DDIRS=${prefix}/bin|${prefix}/lib/vant" -DLEAST=20
    -P ${SOURCE_DIR}/cmake/tests/runpath_test.cmake)

# Nothing installed needs the Qt test library: the test kit is not part of the product.
file(GLOB installed ${prefix}/bin/* ${prefix}/lib/vant/*.so*)
foreach(f IN LISTS installed)
  run(readelf -d ${f})
  if(out MATCHES "NEEDED[^\n]*libQt6Test")
    fail("${f} needs the Qt test library:\n${out}")
  endif()
endforeach()

# A plug-in author's build: the installed header and pkg-config file, the C test plug-in.
set(ENV{PKG_CONFIG_PATH} ${prefix}/lib/pkgconfig)
run(pkg-config --cflags --libs vant-quiledit)
string(STRIP "${out}" flags)
separate_arguments(flags UNIX_COMMAND "${flags}")
run(${C_COMPILER} -std=c11 -Wall -Wextra -pedantic -Werror -fPIC -shared
    ${SOURCE_DIR}/editor/api/tests/plugins/qxtcplug.c ${flags} -o ${work}/libqxtcplug.so)
run(readelf -d --dyn-syms ${work}/libqxtcplug.so)
if(NOT out MATCHES "NEEDED[^\n]*\\[libquiledit\\.so\\.2\\]" OR NOT out MATCHES "LScompCall2")
  fail("the plug-in built against the install does not bind libquiledit.so.2:\n${out}")
endif()

# An installed program runs with no library path and a home of its own, and finds its messages
# in share/vant.
file(WRITE ${work}/text.txt "one\nthe needle here\nthree\n")
unset(ENV{LD_LIBRARY_PATH})
set(home ${work}/home)
run(${CMAKE_COMMAND} -E env HOME=${home} XDG_CONFIG_HOME=${home}/config
    XDG_STATE_HOME=${home}/state XDG_DATA_HOME=${home}/data XDG_CACHE_HOME=${home}/cache
    ${prefix}/bin/findcmd -L needle ${work}/text.txt)
if(NOT out MATCHES "Line 2: the needle here")
  fail("the installed findcmd did not find the line:\n${out}")
endif()
run(${CMAKE_COMMAND} -E env HOME=${home} XDG_CONFIG_HOME=${home}/config
    XDG_STATE_HOME=${home}/state XDG_DATA_HOME=${home}/data XDG_CACHE_HOME=${home}/cache
    ${prefix}/bin/findcmd -?)
if(NOT out MATCHES "Usage: findcmd")
  fail("the installed findcmd shows no help:\n${out}")
endif()
file(REMOVE_RECURSE ${work})
