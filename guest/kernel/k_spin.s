| k_spin: never ends; the run ends when the emulated time is used up.

        .include "os9.inc"

        .text
        module_header entry

entry:
        addq.l  #1,%d0
        bra.s   entry
