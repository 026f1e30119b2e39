| s_events: events end to end. Three waits on the line event, each released
| at the next field boundary with D1 = 1; a semaphore whose waiter (a child
| of s_evwaiter) is released by Ev$Signl and applies the wait increment -1;
| Ev$Pulse leaving the value as it was; Ev$WaitR in range returning at once;
| Ev$Delet making the id unknown. Exits with status 0.

        .include "os9.inc"
        .include "services.inc"

        .text
        module_header entry

entry:
        lea     n_line(%pc),%a0
        moveq   #EV_LINK,%d1
        os9     F_EVENT
        move.l  %d0,%d7
        moveq   #2,%d6
1:      move.l  %d7,%d0
        moveq   #EV_WAIT,%d1
        moveq   #1,%d2
        moveq   #1,%d3
        os9     F_EVENT
        move.l  %d1,%d0
        lea     t_line(%pc),%a0
        bsr     write_value
        bsr     read_ticks
        move.l  %d2,%d0
        lea     t_tick(%pc),%a0
        bsr     write_value
        dbra    %d6,1b

        lea     n_sem(%pc),%a0
        moveq   #0,%d0
        moveq   #EV_CREAT,%d1
        moveq   #-1,%d2                         | wait increment -1
        moveq   #1,%d3                          | signal increment 1
        os9     F_EVENT
        move.l  %d0,%d7
        lea     n_waiter(%pc),%a0
        moveq   #0,%d2
        bsr     fork_child
        moveq   #2,%d0
        os9     F_SLEEP                         | lets the waiter block
        move.l  %d7,%d0
        moveq   #EV_SIGNL,%d1
        os9     F_EVENT
        os9     F_WAIT
        lea     t_waiter(%pc),%a0
        bsr     write_word_d1
        bsr     report_value                    | 0: the release applied -1

        move.l  %d7,%d0
        moveq   #EV_SET,%d1
        moveq   #7,%d2
        os9     F_EVENT
        move.l  %d7,%d0
        moveq   #EV_PULSE,%d1
        moveq   #3,%d2
        os9     F_EVENT
        bsr     report_value                    | 7 again

        move.l  %d7,%d0
        moveq   #EV_WAITR,%d1
        moveq   #-1,%d2
        moveq   #0,%d3                          | [value - 1 .. value]
        os9     F_EVENT
        move.l  %d1,%d0
        lea     t_waitr(%pc),%a0
        bsr     write_value
        bsr     report_value                    | 6

        move.l  %d7,%d0
        moveq   #EV_DELET,%d1
        os9     F_EVENT
        move.l  %d7,%d0
        moveq   #EV_READ,%d1
        os9     F_EVENT
        lea     t_deleted(%pc),%a0
        bsr     write_word_d1

        moveq   #0,%d1
        os9     F_EXIT

| Writes the value of event D7.
report_value:
        move.l  %d7,%d0
        moveq   #EV_READ,%d1
        os9     F_EVENT
        move.l  %d1,%d0
        lea     t_value(%pc),%a0
        bra     write_value

        .include "kernel/print.inc"
        .include "services_calls.inc"

n_line:         .asciz  "LINE_EVENT"
n_sem:          .asciz  "sem"
n_waiter:       .asciz  "s_evwaiter"
t_line:         .asciz  "events: line event released with"
t_tick:         .asciz  "events: at tick"
t_waiter:       .asciz  "events: waiter status"
t_value:        .asciz  "events: value"
t_waitr:        .asciz  "events: relative wait returned"
t_deleted:      .asciz  "events: read after delete error"
        .even
