# vant_delay_load(): a shared library (the "front") that programs link, whose functions of a
# second shared library (the "back") are stubs that load the back with dlopen at their first call.
# See README.md beside this file.
include_guard(GLOBAL)

# The stubs are assembly; the language must be enabled in a directory that holds every target
# using it, hence here, at the top level, and not inside the function.
enable_language(ASM)
set(VANT_DELAYLOAD_DIR ${CMAKE_CURRENT_LIST_DIR} CACHE INTERNAL "platform/delayload")
# The stubs exist for Linux on x86-64 only; a library that would be split elsewhere stays whole.
if(CMAKE_SYSTEM_NAME STREQUAL "Linux" AND CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$"
   AND CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(VANT_DELAY_LOAD_SUPPORTED ON)
else()
  set(VANT_DELAY_LOAD_SUPPORTED OFF)
endif()

# vant_delay_load(<front> BACK_OBJECTS <object library>... FRONT_OBJECTS <object library>...
#                 LIBRARY <file name> FORWARD <regex> REQUIRE_DATA <regex> [ON_LOAD <C name>]
#                 [BACK <target>])
# Adds to the shared library <front> (a target of the current directory) one stub for every
# strong function of the BACK objects matching FORWARD that no FRONT object defines, and the
# loader that binds them to LIBRARY. The build fails when a BACK object defines a data symbol
# matching REQUIRE_DATA that no FRONT object defines. The regular expressions are CMake's, on
# mangled names. The front's code gets <front>_delay.h: <prefix>_loaded() and <prefix>_load(),
# <prefix> being <front>_delay. BACK names the target that makes LIBRARY: whatever links <front>
# then has it built too (it links the front, so the front cannot depend on it itself).
function(vant_delay_load front)
  cmake_parse_arguments(PARSE_ARGV 1 D "" "LIBRARY;FORWARD;REQUIRE_DATA;ON_LOAD;BACK"
                        "BACK_OBJECTS;FRONT_OBJECTS")
  set(me "vant_delay_load(${front})")
  if(D_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "${me}: unknown arguments ${D_UNPARSED_ARGUMENTS}")
  endif()
  foreach(k BACK_OBJECTS FRONT_OBJECTS LIBRARY FORWARD REQUIRE_DATA)
    if(NOT D_${k})
      message(FATAL_ERROR "${me}: ${k} is required")
    endif()
  endforeach()
  if(NOT VANT_DELAY_LOAD_SUPPORTED)
    message(FATAL_ERROR "${me}: the delay-load stubs exist for Linux on x86-64 only, not for "
            "${CMAKE_SYSTEM_NAME} on ${CMAKE_SYSTEM_PROCESSOR} (${CMAKE_SIZEOF_VOID_P}-byte "
            "pointers); link ${D_LIBRARY}'s code into ${front} itself on this machine.")
  endif()
  if(NOT TARGET ${front})
    message(FATAL_ERROR "${me}: no target ${front}")
  endif()
  get_target_property(type ${front} TYPE)
  get_target_property(dir ${front} SOURCE_DIR)
  if(NOT type STREQUAL "SHARED_LIBRARY" OR NOT dir STREQUAL CMAKE_CURRENT_SOURCE_DIR)
    message(FATAL_ERROR "${me}: ${front} must be a shared library made in this directory")
  endif()
  foreach(t IN LISTS D_BACK_OBJECTS D_FRONT_OBJECTS)
    if(NOT TARGET ${t})
      message(FATAL_ERROR "${me}: no target ${t}")
    endif()
    get_target_property(type ${t} TYPE)
    if(NOT type STREQUAL "OBJECT_LIBRARY")
      message(FATAL_ERROR "${me}: ${t} is not an object library")
    endif()
  endforeach()
  if(D_ON_LOAD AND NOT D_ON_LOAD MATCHES "^[A-Za-z_][A-Za-z0-9_]*$")
    message(FATAL_ERROR "${me}: ON_LOAD must name a C function, not \"${D_ON_LOAD}\"")
  endif()

  string(MAKE_C_IDENTIFIER "${front}_delay" prefix)
  set(gen ${CMAKE_CURRENT_BINARY_DIR}/${front}_delayload)
  set(header ${gen}/${front}_delay.h)
  set(stubs ${gen}/${front}_delay_stubs.S)
  set(table ${gen}/${front}_delay_table.c)
  set(params ${gen}/params.cmake)

  # The query and the explicit load, for the front's own code only.
  string(TOUPPER "${prefix}_H" guard)
  file(CONFIGURE OUTPUT ${header} CONTENT [==[
/* Made by vant_delay_load for @front@: whether @D_LIBRARY@ is loaded, and loading it. */
#ifndef @guard@
#define @guard@
#ifdef __cplusplus
extern "C" {
#else
#include <stdbool.h>
#endif
/* True once @D_LIBRARY@ is loaded and every stub bound (ON_LOAD returned); never loads it. */
__attribute__((visibility("hidden"))) bool @prefix@_loaded(void);
/* Loads @D_LIBRARY@ now, as a first stub call would (aborts when it cannot). */
__attribute__((visibility("hidden"))) void @prefix@_load(void);
#ifdef __cplusplus
}
#endif
#endif
]==] @ONLY)

  set(back_objects)
  set(front_objects)
  foreach(t IN LISTS D_BACK_OBJECTS)
    list(APPEND back_objects "$<TARGET_OBJECTS:${t}>")
  endforeach()
  foreach(t IN LISTS D_FRONT_OBJECTS)
    list(APPEND front_objects "$<TARGET_OBJECTS:${t}>")
  endforeach()
  string(JOIN "\n" content
    "set(NM [==[${CMAKE_NM}]==])"
    "set(BACK_OBJECTS \"${back_objects}\")"
    "set(FRONT_OBJECTS \"${front_objects}\")"
    "set(FORWARD [==[${D_FORWARD}]==])"
    "set(REQUIRE_DATA [==[${D_REQUIRE_DATA}]==])"
    "set(FRONT [==[${front}]==])"
    "set(PREFIX [==[${prefix}]==])"
    "set(LIBRARY [==[${D_LIBRARY}]==])"
    "set(ON_LOAD [==[${D_ON_LOAD}]==])"
    "set(LOADER [==[${VANT_DELAYLOAD_DIR}/delay_loader.inc]==])"
    "set(OUT_S [==[${stubs}]==])"
    "set(OUT_C [==[${table}]==])"
    "")
  file(GENERATE OUTPUT ${params} CONTENT "${content}")

  add_custom_command(OUTPUT ${stubs} ${table}
    COMMAND ${CMAKE_COMMAND} -DPARAMS=${params} -P ${VANT_DELAYLOAD_DIR}/delayload_gen.cmake
    DEPENDS ${back_objects} ${front_objects} ${params} ${VANT_DELAYLOAD_DIR}/delayload_gen.cmake
    COMMENT "Listing the functions ${front} forwards to ${D_LIBRARY}"
    VERBATIM)
  target_sources(${front} PRIVATE ${stubs} ${table})
  set_source_files_properties(${table} PROPERTIES OBJECT_DEPENDS ${VANT_DELAYLOAD_DIR}/delay_loader.inc)
  target_include_directories(${front} PRIVATE ${gen})
  foreach(t IN LISTS D_FRONT_OBJECTS)
    target_include_directories(${t} PRIVATE ${gen})
  endforeach()
  target_link_libraries(${front} PRIVATE ${CMAKE_DL_LIBS} Threads::Threads)
  # For generators that order by target rather than by file.
  add_dependencies(${front} ${D_BACK_OBJECTS} ${D_FRONT_OBJECTS})

  # A program that links the front loads the back: building the program alone must build it
  # too, or its first call finds none (or a stale one). An interface library passes the order
  # on to whatever links the front, except to the back, which links the front itself.
  if(D_BACK)
    add_library(${front}_delay_back INTERFACE)
    add_dependencies(${front}_delay_back ${D_BACK})
    target_link_libraries(${front} INTERFACE
      "$<$<NOT:$<STREQUAL:$<TARGET_PROPERTY:NAME>,${D_BACK}>>:${front}_delay_back>")
  endif()
endfunction()
