# Writes the tool's lazy import of OPal.dll: for every function that the
# module's export table (a .def file) lists, an import slot __imp_NAME that
# first points at a stub which asks opal_tool_resolve (delay_load.cpp) for
# the address, stores it in the slot and jumps there. Data exports get no
# slot, so a data import fails at link time instead of at run time.
# usage: cmake -DDEF=OPal.exports.def -DOUT=opal_imports.c [-DPOINTER_SIZE=8] -P delay_import.cmake
file(STRINGS ${DEF} lines)
set(text "/* Generated from ${DEF} by delay_import.cmake. */\n__asm__(\n")
set(index 0)
foreach(line ${lines})
  if(line MATCHES "[ \t]DATA$" OR NOT line MATCHES "^[ \t]+([A-Za-z_][A-Za-z0-9_@$]*)[ \t]+@[0-9]+")
    continue()
  endif()
  set(name ${CMAKE_MATCH_1})
  if(POINTER_SIZE EQUAL 8)
    # 64-bit Windows: the arguments' registers (rcx, rdx, r8, r9 and xmm0 to
    # xmm3) are kept across the call, which gets its 32 bytes of register
    # homes on a 16-byte aligned stack.
    set(stub
      "    .section .rdata,\\\"dr\\\""
      ".Lname${index}: .asciz \\\"${name}\\\""
      "    .data"
      "    .p2align 3"
      "    .globl __imp_${name}"
      "__imp_${name}: .quad .Lload${index}"
      "    .text"
      "    .globl ${name}"
      "${name}: jmp *__imp_${name}(%rip)"
      ".Lload${index}:"
      "    pushq %rcx"
      "    pushq %rdx"
      "    pushq %r8"
      "    pushq %r9"
      "    subq $104, %rsp"
      "    movdqa %xmm0, 32(%rsp)"
      "    movdqa %xmm1, 48(%rsp)"
      "    movdqa %xmm2, 64(%rsp)"
      "    movdqa %xmm3, 80(%rsp)"
      "    leaq .Lname${index}(%rip), %rcx"
      "    leaq __imp_${name}(%rip), %rdx"
      "    call opal_tool_resolve"
      "    movdqa 32(%rsp), %xmm0"
      "    movdqa 48(%rsp), %xmm1"
      "    movdqa 64(%rsp), %xmm2"
      "    movdqa 80(%rsp), %xmm3"
      "    addq $104, %rsp"
      "    popq %r9"
      "    popq %r8"
      "    popq %rdx"
      "    popq %rcx"
      "    jmp *%rax")
  else()
    # 32-bit Windows symbols carry a leading underscore.
    set(stub
      "    .section .rdata,\\\"dr\\\""
      ".Lname${index}: .asciz \\\"${name}\\\""
      "    .data"
      "    .p2align 2"
      "    .globl __imp__${name}"
      "__imp__${name}: .long .Lload${index}"
      "    .text"
      "    .globl _${name}"
      "_${name}: jmp *__imp__${name}"
      ".Lload${index}:"
      "    pushl %ecx"
      "    pushl %edx"
      "    pushl $__imp__${name}"
      "    pushl $.Lname${index}"
      "    call _opal_tool_resolve"
      "    addl $8, %esp"
      "    popl %edx"
      "    popl %ecx"
      "    jmp *%eax")
  endif()
  foreach(asm IN LISTS stub)
    string(APPEND text "\"${asm}\\n\"\n")
  endforeach()
  math(EXPR index "${index} + 1")
endforeach()
if(index EQUAL 0)
  message(FATAL_ERROR "no functions in ${DEF}")
endif()
file(WRITE ${OUT} "${text});\n")
