| A hostile guest for bench/hostile_bench: writes the whole 16 MiB of memory
| to the terminal, without end.

        .include "os9.inc"

        .text
        module_header entry

entry:
        moveq   #STDOUT,%d0
        suba.l  %a0,%a0
        move.l  #0x01000000,%d1
        os9     I_WRITE
        bra.s   entry
