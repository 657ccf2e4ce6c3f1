# Writes the tool's lazy import of OPal.dll: for every function that the
# module's export table (a .def file) lists, an import slot __imp_NAME that
# first points at a stub which asks opal_tool_resolve (delay_load.cpp) for
# the address, stores it in the slot and jumps there. Data exports get no
# slot, so a data import fails at link time instead of at run time.
# usage: cmake -DDEF=OPal.exports.def -DOUT=opal_imports.c -P delay_import.cmake
file(STRINGS ${DEF} lines)
set(text "/* Generated from ${DEF} by delay_import.cmake. */\n__asm__(\n")
set(index 0)
foreach(line ${lines})
  if(line MATCHES "[ \t]DATA$" OR NOT line MATCHES "^[ \t]+([A-Za-z_][A-Za-z0-9_@$]*)[ \t]+@[0-9]+")
    continue()
  endif()
  set(name ${CMAKE_MATCH_1})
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
  foreach(asm IN LISTS stub)
    string(APPEND text "\"${asm}\\n\"\n")
  endforeach()
  math(EXPR index "${index} + 1")
endforeach()
if(index EQUAL 0)
  message(FATAL_ERROR "no functions in ${DEF}")
endif()
file(WRITE ${OUT} "${text});\n")
