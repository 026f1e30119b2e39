| The demo disc's boot module. It greets on the terminal, starts five
| children (demo_picture that shows the picture for ten seconds, demo_music
| that plays the music and the beat's chime for as long, demo_clock
| with a tick count as its parameter, demo_reader that copies a text file of
| the disc to the terminal, demo_saver that counts the runs in NVRAM), waits
| for all and reports their exit statuses, then exits with status 0.

        .include "os9.inc"

        .text
        module_header entry

entry:
        lea     greeting(%pc),%a0
        bsr     write_text

        fork    picture_name
        fork    music_name

        fork    clock_name, clock_params, 2     | the parameter "4"
        fork    reader_name
        fork    saver_name

        moveq   #5,%d7                          | collect the five children
collect:
        os9     F_WAIT
        bcs.s   failed
        move.w  %d1,%d6                         | exit status of the child
        lea     finished(%pc),%a0               | "...status N", built in the data area
        move.w  %d6,%d0
        bsr     write_with_digit
        subq.w  #1,%d7
        bne.s   collect

        lea     goodbye(%pc),%a0
        bsr     write_text
        moveq   #0,%d1
failed:
        os9     F_EXIT

| Forks the module named at A0 with D2 parameter bytes at A1, passing on the
| three standard paths.
fork_child:
        moveq   #0,%d1
        moveq   #3,%d3
        moveq   #0,%d4
        os9     F_FORK
        bcs.s   failed
        rts

| Writes the zero-terminated text at A0 followed by the digit D0 (0-9) and a
| carriage return, as one line.
write_with_digit:
        movea.l %a6,%a1
        suba.l  #0x8000,%a1                     | the static data area
        movea.l %a1,%a2
copy:
        move.b  (%a0)+,(%a1)+
        bne.s   copy
        add.b   #'0',%d0
        move.b  %d0,-1(%a1)
        move.b  #13,(%a1)+
        move.l  %a1,%d1
        sub.l   %a2,%d1
        movea.l %a2,%a0
        bra.s   write_bytes

| Writes the zero-terminated text at A0 (ending with a carriage return).
write_text:
        movea.l %a0,%a1
        moveq   #-1,%d1
count:
        addq.l  #1,%d1
        tst.b   (%a1)+
        bne.s   count
write_bytes:
        moveq   #STDOUT,%d0
        os9     I_WRITLN
        rts

greeting:       .asciz  "Vantrel demo disc: the launcher starts five processes\r"
clock_name:     .asciz  "demo_clock"
reader_name:    .asciz  "demo_reader"
saver_name:     .asciz  "demo_saver"
picture_name:   .asciz  "demo_picture"
music_name:     .asciz  "demo_music"
clock_params:   .byte   '4', 13
no_params:      .byte   13
finished:       .asciz  "launcher: a child finished with status "
goodbye:        .asciz  "launcher: all children finished, goodbye\r"
        .even
