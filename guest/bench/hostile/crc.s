| A hostile guest for bench/hostile_bench: F$CRC over 16 MiB, without end.

        .include "os9.inc"

        .text
        module_header entry

entry:
        move.l  #0x01000000,%d0
        suba.l  %a0,%a0
        moveq   #0,%d1
        os9     F_CRC
        bra.s   entry
