| a_soundmap: soundmaps on /audio. The chime's sound groups are read from
| chime.groups into memory; soundmap 1 plays all of them once and soundmap 2
| its first ten groups twice. Playing 2 while 1 sounds sets 1's done flag;
| stopping sets 2's; playing 1 to its end sets its flag about 0.7 seconds
| later. A bad group range sets the flag at once; unknown ids fail with 201;
| a ninth soundmap fails with 207. Exits with status 0.

        .include "os9.inc"
        .include "audio.inc"

        .text
        module_header entry

entry:
        bsr     clear_play_area
        lea     n_audio(%pc),%a0
        bsr     open_file
        move.l  %d0,%d7                         | /audio
        bsr     load_chime                      | A3 = groups, D6 = group count

        movea.l %a3,%a0                         | soundmap 1: every group, once
        move.w  #0x1234,%d4
        bsr     create
        lea     t_created(%pc),%a0
        bsr     write_value
        moveq   #1,%d3
        bsr     descriptor_of
        report_word t_d4, SMD_D4(%a4)
        cmpa.l  SMD_BUFFER(%a4),%a3
        seq     %d0
        andi.l  #1,%d0
        lea     t_buffer(%pc),%a0
        bsr     write_value
        clr.w   SMD_FIRST(%a4)
        move.w  %d6,SMD_LAST(%a4)
        subq.w  #1,SMD_LAST(%a4)
        move.w  #1,SMD_LOOPS(%a4)

        movea.l %a3,%a0                         | soundmap 2: groups 0-9, twice
        moveq   #0,%d4
        bsr     create
        lea     t_created(%pc),%a0
        bsr     write_value
        moveq   #2,%d3
        bsr     descriptor_of
        movea.l %a4,%a5
        clr.w   SMD_FIRST(%a5)
        move.w  #9,SMD_LAST(%a5)
        move.w  #2,SMD_LOOPS(%a5)

        moveq   #1,%d3
        lea     FLAG_A(%a6),%a0
        move.w  #0x5555,(%a0)                   | cleared by the play
        bsr     play
        bsr     write_flags
        moveq   #5,%d0
        os9     F_SLEEP
        bsr     write_flags                     | still playing
        moveq   #2,%d3
        lea     FLAG_B(%a6),%a0
        bsr     play
        bsr     write_flags                     | 1 was replaced
        move.l  %d7,%d0
        move.w  #SS_SOUNDMAP,%d1
        moveq   #SM_STOP,%d2
        os9     I_SETSTT
        bsr     write_flags                     | 2 was stopped

        moveq   #1,%d3                          | 1 to its end
        lea     FLAG_A(%a6),%a0
        bsr     play
        bsr     read_ticks
        move.l  %d2,%d5
1:      bsr     sleep_tick
        tst.w   FLAG_A(%a6)
        beq.s   1b
        bsr     read_ticks
        sub.l   %d5,%d2
        move.l  %d2,%d0
        lea     t_ticks(%pc),%a0
        bsr     write_value

        move.w  #5,SMD_FIRST(%a5)               | a bad range: 5..9 becomes 5..4
        move.w  #4,SMD_LAST(%a5)
        moveq   #2,%d3
        lea     FLAG_B(%a6),%a0
        move.w  #0x5555,(%a0)
        bsr     play
        bsr     write_flags                     | 2's flag set at once

        moveq   #9,%d3
        suba.l  %a0,%a0
        bsr     play
        moveq   #0,%d3
        bsr     descriptor_of

        moveq   #5,%d5                          | soundmaps 3 to 8, then a ninth
2:      movea.l %a3,%a0
        bsr     create
        dbra    %d5,2b
        movea.l %a3,%a0
        bsr     create
        moveq   #0,%d1
        os9     F_EXIT

| Reads chime.groups into memory of its own: A3 = its address, D6 = the
| number of 128-byte groups.
load_chime:
        lea     n_chime(%pc),%a0
        bsr     open_file
        move.l  %d0,%d5
        moveq   #SS_SIZE,%d1
        os9     I_GETSTT
        move.l  %d2,%d6
        move.l  %d2,%d0
        os9     F_SRQMEM
        movea.l %a2,%a3
        move.l  %d5,%d0
        move.l  %d6,%d1
        movea.l %a3,%a0
        os9     I_READ
        lsr.l   #7,%d6
        move.l  %d5,%d0
        os9     I_CLOSE
        rts

| Creates a soundmap of 4-bit mono 37 800 Hz sound at A0 with D4; D0 = its
| id, or the error is written.
create:
        move.l  %d7,%d0
        move.w  #SS_SOUNDMAP,%d1
        moveq   #SM_CREATE,%d2
        moveq   #0,%d3
        os9     I_SETSTT
        bcc.s   1f
        lea     t_create_error(%pc),%a0
        bra     write_word_d1
1:      rts

| A4 = the descriptor of soundmap D3, or the error is written.
descriptor_of:
        move.l  %d7,%d0
        move.w  #SS_SOUNDMAP,%d1
        moveq   #SM_DESCRIPTOR,%d2
        os9     I_GETSTT
        bcc.s   1f
        lea     t_query_error(%pc),%a0
        bra     write_word_d1
1:      movea.l %a0,%a4
        rts

| Plays soundmap D3 with the done flag at A0; an error is written.
play:
        move.l  %d7,%d0
        move.w  #SS_SOUNDMAP,%d1
        moveq   #SM_PLAY,%d2
        os9     I_SETSTT
        bcc.s   1f
        lea     t_play_error(%pc),%a0
        bra     write_word_d1
1:      rts

| Writes both done flags as one value: A in the high word, B in the low.
write_flags:
        move.l  FLAG_A(%a6),%d0
        lea     t_flags(%pc),%a0
        bra     write_value

        .include "audio_calls.inc"

n_audio:        .asciz  "/audio"
n_chime:        .asciz  "chime.groups"
t_created:      .asciz  "soundmap: created"
t_d4:           .asciz  "soundmap: descriptor keeps D4"
t_buffer:       .asciz  "soundmap: descriptor holds the buffer"
t_flags:        .asciz  "soundmap: done flags"
t_ticks:        .asciz  "soundmap: ticks until done"
t_create_error: .asciz  "soundmap: create failed, error"
t_query_error:  .asciz  "soundmap: query failed, error"
t_play_error:   .asciz  "soundmap: play failed, error"
        .even
