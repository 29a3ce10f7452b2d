# Helpers shared by every module's CMakeLists.

# vant_add_test(NAME SOURCES src... [LIBS lib...] [LABELS label...])
# One GoogleTest program per module; each test runs in a process of its own with a fresh
# temporary HOME and XDG tree (see platform/testing) and the offscreen Qt platform. The label
# "window" marks the window and dialog tests that scripts/test runs once more on an X server.
function(vant_add_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  if(NOT VANT_TESTS)
    return()
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE vant_test_main GTest::gtest ${T_LIBS})
  # Tests of windows answer dialogs through the window layer's test kit.
  if(TARGET vant_corvel_testkit)
    target_link_libraries(${name} PRIVATE vant_corvel_testkit)
  endif()
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests
                                           VANT_TEST ON)
  vant_sanitizer_options(${name})
  target_compile_definitions(${name} PRIVATE
    VANT_SOURCE_DIR="${CMAKE_SOURCE_DIR}" VANT_BUILD_DIR="${CMAKE_BINARY_DIR}"
    VANT_LIB_DIR="${VANT_LIB_DIR}" VANT_BIN_DIR="${VANT_BIN_DIR}"
    VANT_TEST_PLUGIN_DIR="${VANT_TEST_PLUGIN_DIR}")
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 60
    PROPERTIES
      TIMEOUT 120
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
      LABELS "${T_LABELS}")
  # The leak and undefined-behaviour sanitizers' options come from platform/testing's test main,
  # which every test links; the address sanitizer's from vant_sanitizer_options (below).
endfunction()

# vant_data_files(TARGET file...)
# Copies a module's data files (message files, tables) beside the libraries in build/lib, again
# whenever a file changes; an install puts those of the product (not a test's) in share/vant.
function(vant_data_files target)
  if(NOT TARGET ${target})
    return()
  endif()
  set(outputs)
  get_target_property(for_test ${target} VANT_TEST)
  foreach(f IN LISTS ARGN)
    if(NOT for_test)
      install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/${f} DESTINATION ${VANT_INSTALL_DATA})
    endif()
    get_filename_component(n ${f} NAME)
    add_custom_command(OUTPUT ${VANT_LIB_DIR}/${n}
      COMMAND ${CMAKE_COMMAND} -E copy_if_different ${CMAKE_CURRENT_SOURCE_DIR}/${f} ${VANT_LIB_DIR}/${n}
      DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${f}
      VERBATIM)
    list(APPEND outputs ${VANT_LIB_DIR}/${n})
  endforeach()
  add_custom_target(${target}_data ALL DEPENDS ${outputs})
  add_dependencies(${target} ${target}_data)
endfunction()

# vant_add_parts()
# Adds every subdirectory of the current directory that has a CMakeLists, in name order.
macro(vant_add_parts)
  file(GLOB _vant_parts CONFIGURE_DEPENDS RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt)
  list(SORT _vant_parts)
  foreach(_vant_part IN LISTS _vant_parts)
    get_filename_component(_vant_dir ${_vant_part} DIRECTORY)
    add_subdirectory(${_vant_dir})
  endforeach()
endmacro()

# vant_add_fuzz(NAME SOURCES src... [LIBS lib...])
# A libFuzzer target (built when VANT_FUZZ is on), in build/fuzz, with the module's src/ on the
# include path.
function(vant_add_fuzz name)
  cmake_parse_arguments(F "" "" "SOURCES;LIBS" ${ARGN})
  if(NOT VANT_FUZZ)
    return()
  endif()
  add_executable(${name} ${F_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src
                                             ${CMAKE_SOURCE_DIR}/platform/testing/include)
  target_link_libraries(${name} PRIVATE ${F_LIBS})
endfunction()

# vant_export_test(TARGET kept-list)
# A test that the shared library exports exactly the names of its kept list (one a line,
# demangled; "#" begins a comment), so that an accidental export fails.
function(vant_export_test target kept)
  if(TARGET ${target})
    add_test(NAME Exports.${target}
      COMMAND ${CMAKE_COMMAND} -DLIBRARY=$<TARGET_FILE:${target}> -DKEPT=${CMAKE_SOURCE_DIR}/${kept}
              -P ${CMAKE_SOURCE_DIR}/cmake/tests/exports_test.cmake)
    set_tests_properties(Exports.${target} PROPERTIES TIMEOUT 60)
  endif()
endfunction()

# ---- Installing ----------------------------------------------------------------------------
# `cmake --install build --prefix P`: programs in P/bin, libraries and plug-ins in P/lib/vant,
# message and data files in P/share/vant, public headers in P/include/vant.
#
# What is installed is linked with its install RUNPATH already, one that serves the build tree
# too: a library finds the others beside it ($ORIGIN) in build/lib as in P/lib/vant, a program
# its libraries in P/lib/vant or, in the build tree, in bin/../lib. An RPATH that install had to
# rewrite would be padded with ':' for the room, and the loader reads an empty entry as the
# current directory: a build-tree program would load a library planted wherever it is started.
set(VANT_INSTALL_LIB lib/vant)
set(VANT_INSTALL_DATA share/vant)

# vant_install_libraries(VERSIONED target... PLAIN target...)
# Libraries and plug-ins, found beside each other at run time. VERSIONED ones, which programs and
# plug-ins link against, get a version and soname (libquiledit.so.2); PLAIN ones, modules loaded
# by their DLL name, keep their plain names.
function(vant_install_libraries)
  cmake_parse_arguments(L "" "" "VERSIONED;PLAIN" ${ARGN})
  foreach(t IN LISTS L_VERSIONED L_PLAIN)
    if(TARGET ${t})
      if(t IN_LIST L_VERSIONED)
        set_target_properties(${t} PROPERTIES VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR})
      endif()
      set_target_properties(${t} PROPERTIES INSTALL_RPATH "$ORIGIN" BUILD_WITH_INSTALL_RPATH ON)
      install(TARGETS ${t} LIBRARY DESTINATION ${VANT_INSTALL_LIB})
    endif()
  endforeach()
endfunction()

# vant_install_programs(target...)
function(vant_install_programs)
  foreach(t IN LISTS ARGN)
    if(TARGET ${t})
      set_target_properties(${t} PROPERTIES INSTALL_RPATH "$ORIGIN/../${VANT_INSTALL_LIB};$ORIGIN/../lib"
                                            BUILD_WITH_INSTALL_RPATH ON)
      install(TARGETS ${t} RUNTIME DESTINATION bin)
    endif()
  endforeach()
endfunction()

# vant_export_map(TARGET map)
# A shared library exports only what its version script (beside its CMakeLists) names: its
# interface. vant_export_test keeps the result.
function(vant_export_map target map)
  if(TARGET ${target})
    target_link_options(${target} PRIVATE -Wl,--version-script=${CMAKE_CURRENT_SOURCE_DIR}/${map})
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${map})
  endif()
endfunction()

# ---- Layered libraries ---------------------------------------------------------------------
# vant_layered_library(NAME PREFIX prefix DIRS dir... [LINKS lib...] [OPTIONAL lib...]
#                      [PUBLIC_INCLUDE dir] [HIDDEN])
# One shared library NAME from the layer directories DIRS of the current source directory,
# listed from the bottom up (a layer may lie inside another's directory: "backend/wire"). Each
# directory with sources is an OBJECT library <prefix>_<dir> of its own ("/" becomes "_") that
# links only what the caller's variable <prefix>_deps_<dir> lists, so that a directory's tests
# link only what it stands on and a call upward fails to link. Sources are found by directory
# (tests/, fuzz/ and the directories of nested layers left out); the module's directory is a
# PRIVATE include path, PUBLIC_INCLUDE (if any) the public one. LINKS are linked into every
# layer, OPTIONAL ones when they are targets; HIDDEN hides every symbol not marked for export.
#
# The build checks the layers' #include lines against the same lists (check_layers.cmake): a
# header of a layer that the including layer does not stand on fails the build. Sets
# <prefix>_objects in the caller to the object libraries made.
function(vant_layered_library name)
  cmake_parse_arguments(L "HIDDEN" "PREFIX;PUBLIC_INCLUDE" "DIRS;LINKS;OPTIONAL" ${ARGN})
  set(p ${L_PREFIX})
  set(objects)
  set(check_args)
  set(check_files)
  foreach(sub IN LISTS L_DIRS)
    string(REPLACE "/" "_" id "${sub}")
    list(JOIN ${p}_deps_${sub} "," deps)
    list(APPEND check_args -DDEPS_${id}=${deps})
    file(GLOB_RECURSE s CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${sub}/*.cpp
                                          ${CMAKE_CURRENT_SOURCE_DIR}/${sub}/*.c
                                          ${CMAKE_CURRENT_SOURCE_DIR}/${sub}/*.h)
    list(FILTER s EXCLUDE REGEX "/tests/|/fuzz/")
    foreach(other IN LISTS L_DIRS)
      string(FIND "${other}" "${sub}/" at)
      if(at EQUAL 0)
        list(FILTER s EXCLUDE REGEX "^${CMAKE_CURRENT_SOURCE_DIR}/${other}/")
      endif()
    endforeach()
    list(APPEND check_files ${s})
    list(FILTER s EXCLUDE REGEX "\\.h$")
    if(NOT s)
      continue()
    endif()
    set(t ${p}_${id})
    add_library(${t} OBJECT ${s})
    if(L_HIDDEN)
      set_target_properties(${t} PROPERTIES CXX_VISIBILITY_PRESET hidden
                            C_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
    endif()
    if(L_PUBLIC_INCLUDE)
      target_include_directories(${t} PUBLIC $<BUILD_INTERFACE:${L_PUBLIC_INCLUDE}>)
    endif()
    target_include_directories(${t} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(${t} PUBLIC ${L_LINKS})
    foreach(dep IN LISTS L_OPTIONAL)
      if(TARGET ${dep})
        target_link_libraries(${t} PUBLIC ${dep})
      endif()
    endforeach()
    foreach(d IN LISTS ${p}_deps_${sub})
      string(REPLACE "/" "_" did "${d}")
      if(TARGET ${p}_${did})
        target_link_libraries(${t} PUBLIC ${p}_${did})
      endif()
    endforeach()
    list(APPEND objects ${t})
  endforeach()
  set(${p}_objects ${objects} PARENT_SCOPE)
  if(NOT objects)
    return()
  endif()

  add_library(${name} SHARED)
  foreach(o IN LISTS objects)
    target_sources(${name} PRIVATE $<TARGET_OBJECTS:${o}>)
    target_link_libraries(${name} PUBLIC $<BUILD_INTERFACE:${o}>)
  endforeach()

  list(JOIN L_DIRS "," dirs)
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${name}_layers.stamp)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DROOT=${CMAKE_CURRENT_SOURCE_DIR} -DDIRS=${dirs} ${check_args}
            -DSTAMP=${stamp} -P ${CMAKE_SOURCE_DIR}/cmake/check_layers.cmake
    DEPENDS ${check_files} ${CMAKE_SOURCE_DIR}/cmake/check_layers.cmake
    COMMENT "Checking the include direction of ${name}'s layers"
    VERBATIM)
  add_custom_target(${name}_layers DEPENDS ${stamp})
  foreach(o IN LISTS objects)
    add_dependencies(${o} ${name}_layers)
  endforeach()
endfunction()

# vant_layer_libs(PREFIX DIR OUT)
# The object libraries a program of layer DIR links: the layer's own and those it stands on
# (an object library's objects do not pass on to its users).
function(vant_layer_libs p sub out)
  set(libs)
  foreach(d IN ITEMS ${sub} ${${p}_deps_${sub}})
    string(REPLACE "/" "_" did "${d}")
    if(TARGET ${p}_${did})
      list(APPEND libs ${p}_${did})
    endif()
  endforeach()
  set(${out} ${libs} PARENT_SCOPE)
endfunction()

# vant_sanitizer_options(target...)
# In a sanitizer build, the programs and the test programs carry the address sanitizer's
# options they need (cmake/sanitizer_options.cpp).
function(vant_sanitizer_options)
  if(VANT_SANITIZE)
    foreach(t IN LISTS ARGN)
      if(TARGET ${t})
        target_sources(${t} PRIVATE ${CMAKE_SOURCE_DIR}/cmake/sanitizer_options.cpp)
      endif()
    endforeach()
  endif()
endfunction()

# vant_program_options(target...)
# The programs answer --help and --version (platform/system/program_options.h): they get the
# toolset's version and the header's directory.
function(vant_program_options)
  foreach(t IN LISTS ARGN)
    if(TARGET ${t})
      target_compile_definitions(${t} PRIVATE VANT_VERSION="${PROJECT_VERSION}")
      target_include_directories(${t} PRIVATE ${CMAKE_SOURCE_DIR}/platform/system/include)
    endif()
  endforeach()
endfunction()
