| st_alarm: a cyclic alarm (signal 20 every 7 ticks) wakes the process,
| sleeping until a signal; its intercept routine counts the signals. At every
| 16th signal it borrows 256 bytes with F$SRqMem, keeps the count there,
| reports it and returns the memory. Runs until the run ends.

        .include "os9.inc"
        .include "services/services.inc"

        .text
        module_header entry

entry:
        bsr     count_signals
        moveq   #A_CYCLE,%d1
        moveq   #20,%d2
        moveq   #7,%d3
        os9     F_ALARM
        bcs.s   failed
1:      moveq   #0,%d0
        os9     F_SLEEP
        moveq   #15,%d0
        and.l   COUNT(%a6),%d0
        bne.s   1b
        move.l  #256,%d0
        os9     F_SRQMEM
        bcs.s   failed
        move.l  COUNT(%a6),(%a2)
        move.l  (%a2),%d0
        lea     t_count(%pc),%a0
        bsr     write_value
        move.l  #256,%d0
        os9     F_SRTMEM
        bra.s   1b
failed:
        os9     F_EXIT

        .include "kernel/print.inc"
        .include "services/services_calls.inc"

t_count:        .asciz  "alarm: signals"
        .even
