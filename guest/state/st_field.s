| st_field: lives by the field. It arms a vblank signal on /video and sleeps
| until it comes, then waits for the next pulse of the line event: two fields
| a round. Each round it reads /ptr and reports the pointer when it has
| changed; every 50 fields it signals its own semaphore event and reports the
| event's value. Runs until the run ends.

        .include "os9.inc"
        .include "services/services.inc"

        .set    PTR_PATH, SCRATCH + 0x00
        .set    LAST_POSITION, SCRATCH + 0x04   | D1 of the last report
        .set    LAST_BUTTONS, SCRATCH + 0x08    | D0.w of the last report

        .text
        module_header entry

entry:
        bsr     count_signals
        open_for_reading n_video, failed
        move.l  %d0,%d7                         | the /video path
        open_for_reading n_ptr, failed
        move.l  %d0,PTR_PATH(%a6)
        moveq   #-1,%d0
        move.l  %d0,LAST_POSITION(%a6)
        move.l  %d0,LAST_BUTTONS(%a6)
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
        bsr     report_pointer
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

| Reads the pointer; reports its position and buttons when either changed.
report_pointer:
        move.l  PTR_PATH(%a6),%d0
        moveq   #SS_POINTER,%d1
        moveq   #0,%d2                          | read the pointer
        os9     I_GETSTT
        bcs.s   failed
        andi.l  #0xFFFF,%d0
        cmp.l   LAST_POSITION(%a6),%d1
        bne.s   1f
        cmp.l   LAST_BUTTONS(%a6),%d0
        beq.s   2f
1:      move.l  %d1,LAST_POSITION(%a6)
        move.l  %d0,LAST_BUTTONS(%a6)
        lea     t_buttons(%pc),%a0
        bsr     write_value
        move.l  %d1,%d0
        lea     t_position(%pc),%a0
        bsr     write_value
2:      rts

        .include "kernel/print.inc"
        .include "services/services_calls.inc"

n_video:        .asciz  "/video"
n_ptr:          .asciz  "/ptr"
n_line:         .asciz  "line_event"
n_sem:          .asciz  "st_sem"
t_value:        .asciz  "field: semaphore"
t_buttons:      .asciz  "field: pointer buttons"
t_position:     .asciz  "field: pointer at"
        .even
