| s_alarms: alarms end to end. A cyclic alarm every 5 ticks (signal 20) and
| a one-shot alarm after 12 ticks (signal 21) wake the process, sleeping until
| a signal, four times; A$Delete of all its alarms then keeps a 20-tick sleep
| quiet. Reports each signal with its tick; exits with status 0.

        .include "os9.inc"
        .include "services.inc"

        .text
        module_header entry

entry:
        bsr     count_signals
        moveq   #A_CYCLE,%d1
        moveq   #20,%d2
        moveq   #5,%d3
        os9     F_ALARM
        moveq   #A_SET,%d1
        moveq   #21,%d2
        moveq   #12,%d3
        os9     F_ALARM
1:      moveq   #0,%d0
        os9     F_SLEEP
        cmpi.l  #4,COUNT(%a6)
        blt.s   1b

        moveq   #A_DELETE,%d1
        moveq   #0,%d0
        os9     F_ALARM
        moveq   #20,%d0
        os9     F_SLEEP
        move.l  COUNT(%a6),%d0
        lea     t_count(%pc),%a0
        bsr     write_value

        lea     SIGNAL_LOG(%a6),%a2
        moveq   #3,%d7
2:      move.l  (%a2)+,%d0
        lea     t_signal(%pc),%a0
        bsr     write_value
        move.l  (%a2)+,%d0
        lea     t_tick(%pc),%a0
        bsr     write_value
        dbra    %d7,2b

        moveq   #0,%d1
        os9     F_EXIT

        .include "kernel/print.inc"
        .include "services_calls.inc"

t_count:        .asciz  "alarms: signals"
t_signal:       .asciz  "alarms: signal"
t_tick:         .asciz  "alarms: at tick"
        .even
