| demo_music: the demo disc's sound. It streams music.rtf (eight seconds of
| music that music_synth composed, one stereo audio sector in every four)
| through a CD play, and starts the play again whenever it ends, so that the
| music loops. At field 100 and every 100 fields after (every two seconds
| from two seconds on), the moment the picture shows its beat, it plays the
| chime from a soundmap. Over the second before field 500 the music fades out
| through the attenuation; at field 500 the play is aborted and the program
| exits with status 0.

        .include "os9.inc"
        .include "audio/audio_device.inc"

        .set    BEAT_FIELDS, 100                | the picture's beat: every two seconds
        .set    FADE_FIELD, 450                 | the fade-out begins
        .set    LAST_FIELD, 500                 | the demo ends
        .set    FADE_STEP, 2                    | attenuation units (0.5 dB) per field
        .set    MUTED, 0x80                     | an attenuation byte that silences
        .set    PLAY_ENDED_SIGNAL, 0x60
        .set    MUSIC_CHANNEL_BIT, 1            | the music is on channel 0

        | The data area (offsets from A6, 0x8000 past its start).
        .set    PCB, -0x8000                    | the play control block, 0x20 bytes
        .set    FIELD_SEEN, -0x8000 + 0x20      | the last field acted on (long)

        .text
        module_header entry

entry:
        lea     ignore_signal(%pc),%a0          | the play's end wakes the event wait
        os9     F_ICPT
        sound_pcb PLAY_ENDED_SIGNAL, MUSIC_CHANNEL_BIT
        clr.l   FIELD_SEEN(%a6)

        lea     n_music(%pc),%a0
        bsr     open_file
        move.l  %d0,%d7                         | D7: the music file
        lea     n_audio(%pc),%a0
        bsr     open_file
        move.l  %d0,%d6                         | D6: /audio
        bsr     create_chime                    | D4: the chime's soundmap
        lea     n_line(%pc),%a0
        moveq   #EV_LINK,%d1
        os9     F_EVENT
        bcs     done
        move.l  %d0,%d5                         | D5: the line event
        bsr     start_music

| Once per field (the line event), or when a signal says the play ended.
| The beat comes first: it has to sound on its field.
field_loop:
        move.l  %d5,%d0
        moveq   #EV_WAIT,%d1
        moveq   #1,%d2
        moveq   #1,%d3
        os9     F_EVENT                         | a signal ends the wait early
        bsr     current_field
        cmp.l   FIELD_SEEN(%a6),%d2
        beq.s   loop_music                      | this field is done already
        move.l  %d2,FIELD_SEEN(%a6)
        cmpi.l  #LAST_FIELD,%d2
        bge.s   finish
        cmpi.l  #FADE_FIELD,%d2
        blt.s   1f
        bsr     fade
        bra.s   loop_music
1:      divu    #BEAT_FIELDS,%d2                | remainder in the high word
        swap    %d2
        tst.w   %d2
        bne.s   loop_music
        swap    %d2
        tst.w   %d2
        beq.s   loop_music                      | field 0: no beat yet
        bsr     play_chime
loop_music:
        move.w  PCB+PCB_STATUS(%a6),%d0
        andi.w  #PLAY_ENDED,%d0
        beq.s   field_loop
        bsr     start_music                     | the music starts again
        bra.s   field_loop

finish:
        move.l  %d7,%d0
        move.w  #SS_ABORT,%d1
        os9     I_SETSTT
        move.l  %d6,%d0
        move.w  #SS_SOUNDMAP,%d1
        moveq   #SM_STOP,%d2
        os9     I_SETSTT
        moveq   #0,%d1
done:
        os9     F_EXIT

| Starts the music from the beginning of its file.
start_music:
        play_from_start
        rts

| D2 = the number of the current field: two ticks each.
current_field:
        moveq   #0x7c,%d0                       | the tick count, a system global
        move.l  #0x80000004,%d1
        os9     F_SETSYS
        lsr.l   #1,%d2
        rts

| Lowers the music by FADE_STEP units for every field past FADE_FIELD (field
| in D2): left to left and right to right only, as by default.
fade:
        subi.l  #FADE_FIELD,%d2
        mulu    #FADE_STEP,%d2                  | attenuation in 0.5 dB units
        move.w  %d2,%d3
        lsl.w   #8,%d3
        move.b  #MUTED,%d3                      | RR in bits 8-15, RL muted
        move.w  %d3,%d1
        swap    %d3
        move.w  %d1,%d3                         | LL in bits 24-31, LR muted
        move.l  %d6,%d0
        move.w  #SS_ATTENUATION,%d1
        os9     I_SETSTT
        rts

| Reads chime.groups into memory of its own and makes it soundmap D4, set to
| play all its groups once.
create_chime:
        lea     n_chime(%pc),%a0
        bsr     open_file
        move.l  %d0,%d3
        moveq   #SS_SIZE,%d1
        os9     I_GETSTT
        move.l  %d2,%d4
        move.l  %d2,%d0
        os9     F_SRQMEM
        bcs     done
        movea.l %a2,%a3                         | A3: the chime's sound groups
        move.l  %d3,%d0
        move.l  %d4,%d1
        movea.l %a3,%a0
        os9     I_READ
        move.l  %d3,%d0
        os9     I_CLOSE
        lsr.l   #7,%d4                          | 128 bytes a group
        move.l  %d4,%d5

        move.l  %d6,%d0                         | 4-bit mono at 37 800 Hz
        move.w  #SS_SOUNDMAP,%d1
        moveq   #SM_CREATE,%d2
        moveq   #0,%d3
        moveq   #0,%d4
        movea.l %a3,%a0
        os9     I_SETSTT
        bcs     done
        move.l  %d0,%d4
        move.l  %d6,%d0
        move.w  #SS_SOUNDMAP,%d1
        moveq   #SM_DESCRIPTOR,%d2
        move.l  %d4,%d3
        os9     I_GETSTT
        bcs     done
        clr.w   SMD_FIRST(%a0)
        subq.w  #1,%d5
        move.w  %d5,SMD_LAST(%a0)
        move.w  #1,SMD_LOOPS(%a0)               | played once
        rts

| Plays the chime; nobody waits for it to end.
play_chime:
        move.l  %d6,%d0
        move.w  #SS_SOUNDMAP,%d1
        moveq   #SM_PLAY,%d2
        move.l  %d4,%d3
        suba.l  %a0,%a0                         | no done flag
        os9     I_SETSTT
        rts

| Opens the file or device named at A0 for reading; D0 = its path. Ends the
| program when it cannot.
open_file:
        moveq   #MODE_READ,%d0
        os9     I_OPEN
        bcs     done
        rts

ignore_signal:
        os9     F_RTE

n_music:        .asciz  "music.rtf"
n_audio:        .asciz  "/audio"
n_chime:        .asciz  "chime.groups"
n_line:         .asciz  "line_event"
        .even
