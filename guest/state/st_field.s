| st_field: lives by the field. It arms a vblank signal on /video and sleeps
| until it comes, then waits for the next pulse of the line event: two fields
| a round. Every 50 fields it signals its own semaphore event and reports the
| event's value. Runs until the run ends.

        .include "os9.inc"
        .include "services/services.inc"

        .text
        module_header entry

entry:
        bsr     count_signals
        lea     n_video(%pc),%a0
        moveq   #MODE_READ,%d0
        os9     I_OPEN
        bcs     failed
        move.l  %d0,%d7                         | the /video path
        lea     n_line(%pc),%a0
        moveq   #EV_LINK,%d1
        os9     F_EVENT
        bcs     failed
        move.l  %d0,%d6                         | the line event
        lea     n_sem(%pc),%a0
        moveq   #0,%d0
        moveq   #EV_CREAT,%d1
        moveq   #0,%d2
        moveq   #1,%d3
        os9     F_EVENT
        bcs.s   failed
        move.l  %d0,%d5                         | the semaphore
        moveq   #0,%d4                          | fields seen

1:      move.l  %d7,%d0
        move.w  #SS_DC,%d1
        moveq   #DC_VBLANK_SIGNAL,%d2
        moveq   #30,%d3
        os9     I_SETSTT
        moveq   #0,%d0
        os9     F_SLEEP                         | until the vblank signal
        move.l  %d6,%d0
        moveq   #EV_WAIT,%d1
        moveq   #1,%d2
        moveq   #1,%d3
        os9     F_EVENT                         | and the next pulse of the line event
        addq.l  #2,%d4
        move.l  %d4,%d0
        divu.w  #50,%d0
        swap    %d0
        tst.w   %d0
        bne.s   1b
        move.l  %d5,%d0
        moveq   #EV_SIGNL,%d1
        os9     F_EVENT
        move.l  %d5,%d0
        moveq   #EV_READ,%d1
        os9     F_EVENT
        move.l  %d1,%d0
        lea     t_value(%pc),%a0
        bsr     write_value
        bra.s   1b
failed:
        os9     F_EXIT

        .include "kernel/print.inc"
        .include "services/services_calls.inc"

n_video:        .asciz  "/video"
n_line:         .asciz  "line_event"
n_sem:          .asciz  "st_sem"
t_value:        .asciz  "field: semaphore"
        .even
