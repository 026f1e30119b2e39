| Benchmark disc: a launcher that sleeps a second at a time, for ever, so
| almost all emulated time is idle.

        .include "os9.inc"

        .text
        module_header entry

entry:
        move.l  #100,%d0
        os9     F_SLEEP
        bra.s   entry
