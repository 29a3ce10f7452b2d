# Writes a front library's delay-load stubs and their names table from the global symbols of the
# back's and the front's objects (see DelayLoad.cmake), or fails when the back defines data the
# front must define itself.
# cmake -DPARAMS=params.cmake -P delayload_gen.cmake
# For the script's own test, listings of `nm -P -g --defined-only` stand in for the objects:
# cmake -DBACK_NM=file -DFRONT_NM=file -DFORWARD=re -DREQUIRE_DATA=re -DFRONT=name -DOUT_LIST=file -P ...
if(DEFINED PARAMS)
  include(${PARAMS})
endif()

# The global defined symbols of a set of objects, one "name type" line each.
function(list_symbols objects listing out)
  if(listing)
    file(READ ${listing} text)
  else()
    execute_process(COMMAND ${NM} -P -g --defined-only ${objects}
                    RESULT_VARIABLE rc OUTPUT_VARIABLE text ERROR_VARIABLE err)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "${NM} failed on the objects of ${FRONT}'s delay load: ${err}")
    endif()
  endif()
  string(REPLACE ";" "" text "${text}")
  string(REPLACE "\n" ";" lines "${text}")
  set(${out} ${lines} PARENT_SCOPE)
endfunction()

list_symbols("${FRONT_OBJECTS}" "${FRONT_NM}" front_lines)
list_symbols("${BACK_OBJECTS}" "${BACK_NM}" back_lines)

# Whatever the front defines (of any kind) it keeps for itself.
foreach(line IN LISTS front_lines)
  if(line MATCHES "^([^ ]+) [A-Za-z] ")
    set("front_has_${CMAKE_MATCH_1}" 1)
  endif()
endforeach()

# Strong functions (T) are forwarded. Weak ones (W) are inline or template code that every user
# has a copy of; i (an indirect function) is left to the linker. Every other global kind is data,
# which a jump cannot forward.
set(forwarded)
set(data)
foreach(line IN LISTS back_lines)
  if(NOT line MATCHES "^([^ ]+) ([A-Za-z]) ")
    continue()
  endif()
  set(name "${CMAKE_MATCH_1}")
  set(kind "${CMAKE_MATCH_2}")
  if(DEFINED "front_has_${name}")
    continue()
  endif()
  if(kind STREQUAL "T")
    if(name MATCHES "${FORWARD}")
      list(APPEND forwarded "${name}")
    endif()
  elseif(kind MATCHES "^[BCDGRSVu]$")
    if(name MATCHES "${REQUIRE_DATA}")
      list(APPEND data "${name} (${kind})")
    endif()
  endif()
endforeach()
list(REMOVE_DUPLICATES forwarded)
list(SORT forwarded)
list(REMOVE_DUPLICATES data)
list(SORT data)

if(data)
  list(JOIN data "\n  " d)
  message(FATAL_ERROR "${FRONT}: the back's objects define data that the front must define itself "
          "(a vtable, typeinfo or variable cannot be reached through a stub; give the class a key "
          "function in the front, or move the variable there):\n  ${d}")
endif()

if(DEFINED OUT_LIST)
  list(JOIN forwarded "\n" f)
  file(WRITE ${OUT_LIST} "${f}\n")
  return()
endif()

list(LENGTH forwarded count)

# The stubs. The fast path jumps through the slot; the first call finds it empty and goes to the
# common slow path with the stub's index in r11, which the calling convention leaves free.
set(s "/* Made by vant_delay_load for ${FRONT} (${count} stubs into ${LIBRARY}); do not edit. */
#if defined(__CET__)
        .section .note.gnu.property, \"a\"
        .p2align 3
        .long 4
        .long 16
        .long 5
        .asciz \"GNU\"
        .long 0xc0000002
        .long 4
        .long (__CET__ & 3)
        .p2align 3
#endif

        .hidden ${PREFIX}_slots
        .hidden ${PREFIX}_resolve
        .hidden ${PREFIX}_stubs_begin
        .hidden ${PREFIX}_stubs_end
        .text

/* Saves every register that may carry an argument (al counts the vector registers of a varargs
   call, r10 is the static chain), asks the loader for stub r11's target and jumps there with
   the registers and the stack as the caller left them. */
        .p2align 4
        .type ${PREFIX}_slow, @function
${PREFIX}_slow:
        .cfi_startproc
        pushq %rbp
        .cfi_def_cfa_offset 16
        .cfi_offset %rbp, -16
        movq %rsp, %rbp
        .cfi_def_cfa_register %rbp
        subq $192, %rsp
        movq %rdi, 0(%rsp)
        movq %rsi, 8(%rsp)
        movq %rdx, 16(%rsp)
        movq %rcx, 24(%rsp)
        movq %r8, 32(%rsp)
        movq %r9, 40(%rsp)
        movq %rax, 48(%rsp)
        movq %r10, 56(%rsp)
        movaps %xmm0, 64(%rsp)
        movaps %xmm1, 80(%rsp)
        movaps %xmm2, 96(%rsp)
        movaps %xmm3, 112(%rsp)
        movaps %xmm4, 128(%rsp)
        movaps %xmm5, 144(%rsp)
        movaps %xmm6, 160(%rsp)
        movaps %xmm7, 176(%rsp)
        movl %r11d, %edi
        call ${PREFIX}_resolve
        movq %rax, %r11
        movq 0(%rsp), %rdi
        movq 8(%rsp), %rsi
        movq 16(%rsp), %rdx
        movq 24(%rsp), %rcx
        movq 32(%rsp), %r8
        movq 40(%rsp), %r9
        movq 48(%rsp), %rax
        movq 56(%rsp), %r10
        movaps 64(%rsp), %xmm0
        movaps 80(%rsp), %xmm1
        movaps 96(%rsp), %xmm2
        movaps 112(%rsp), %xmm3
        movaps 128(%rsp), %xmm4
        movaps 144(%rsp), %xmm5
        movaps 160(%rsp), %xmm6
        movaps 176(%rsp), %xmm7
        leave
        .cfi_def_cfa %rsp, 8
        jmpq *%r11
        .cfi_endproc
        .size ${PREFIX}_slow, .-${PREFIX}_slow
")
string(APPEND s "
        .p2align 4
        .globl ${PREFIX}_stubs_begin
${PREFIX}_stubs_begin:
")
set(i 0)
foreach(name IN LISTS forwarded)
  math(EXPR offset "8 * ${i}")
  string(APPEND s "
        .p2align 4
        .globl ${name}
        .type ${name}, @function
${name}:
        .cfi_startproc
        endbr64
        movq ${PREFIX}_slots+${offset}(%rip), %r11
        testq %r11, %r11
        jz 1f
        jmpq *%r11
1:      movl $${i}, %r11d
        jmp ${PREFIX}_slow
        .cfi_endproc
        .size ${name}, .-${name}
")
  math(EXPR i "${i} + 1")
endforeach()
string(APPEND s "
        .globl ${PREFIX}_stubs_end
${PREFIX}_stubs_end:
        .section .note.GNU-stack, \"\", @progbits
")

# The names, in the stubs' order, and the loader.
set(c "/* Made by vant_delay_load for ${FRONT}; do not edit. */
#define _GNU_SOURCE
#define DELAY_PREFIX ${PREFIX}
#define DELAY_FRONT \"${FRONT}\"
#define DELAY_LIBRARY \"${LIBRARY}\"
#define DELAY_COUNT ${count}
")
if(ON_LOAD)
  string(APPEND c "#define DELAY_ON_LOAD \"${ON_LOAD}\"\n")
endif()
string(APPEND c "static const char delay_names[] =\n    \"\"")
foreach(name IN LISTS forwarded)
  string(APPEND c "\n    \"${name}\\0\"")
endforeach()
string(APPEND c ";\n#include \"${LOADER}\"\n")

# Rewritten only when changed, so that the front is not rebuilt for nothing.
foreach(pair "s;${OUT_S}" "c;${OUT_C}")
  list(GET pair 0 var)
  list(GET pair 1 out)
  file(WRITE ${out}.new "${${var}}")
  file(COPY_FILE ${out}.new ${out} ONLY_IF_DIFFERENT)
  file(REMOVE ${out}.new)
endforeach()
