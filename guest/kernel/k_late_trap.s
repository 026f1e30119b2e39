| k_late_trap: sleeps half a second, then executes TRAP #1, which the system
| does not serve: a fatal stop once some fields have run.

        .include "os9.inc"

        .text
        module_header entry

entry:
        moveq   #50,%d0
        os9     F_SLEEP
        trap    #1
        .word   0x0006
        moveq   #0,%d1
        os9     F_EXIT
