| a_wav: CD sound at known moments, for the WAV capture. At field 25 (half a
| second in) a play of tone.rtf starts: a second of stereo tone, one audio
| sector in four on channel 0, played through achan. At field 100 the same
| tone plays again with the right output muted by the attenuation (left to
| left at full level, everything else silent). Then the program sleeps for
| ten seconds, longer than the tests run it.

        .include "os9.inc"
        .include "audio.inc"

        .set    RIGHT_MUTED, 0x00808080         | LL 0 dB; LR, RR and RL muted

        .text
        module_header entry

entry:
        lea     n_line(%pc),%a0
        moveq   #EV_LINK,%d1
        os9     F_EVENT
        move.l  %d0,%d5                         | the line event
        lea     n_tone(%pc),%a0
        bsr     open_file
        move.l  %d0,%d7

        moveq   #25,%d4
        bsr     wait_field
        bsr     play_tone
        lea     t_first(%pc),%a0
        bsr     write_word_at

        moveq   #100,%d4                        | the first tone has long died away
        bsr     wait_field
        lea     n_audio(%pc),%a0
        bsr     open_file
        move.l  #RIGHT_MUTED,%d3
        move.w  #SS_ATTENUATION,%d1
        os9     I_SETSTT
        lea     t_attenuation(%pc),%a0
        bsr     write_result
        bsr     play_tone
        lea     t_second(%pc),%a0
        bsr     write_word_at

        move.l  #1000,%d0                       | through the rest of the run
        os9     F_SLEEP
        moveq   #0,%d1
        os9     F_EXIT

| Plays tone.rtf (path D7) to its end; A1 = the PCB status.
play_tone:
        bsr     clear_play_area
        moveq   #1,%d0
        move.l  %d0,PCB+PCB_CHAN(%a6)           | channel 0, played as audio
        move.w  %d0,PCB+PCB_ACHAN(%a6)
        move.l  %d7,%d0
        moveq   #0,%d1
        os9     I_SEEK
        bsr     start_play
        move.l  #300,%d0
        bsr     wait_play_end
        lea     PCB+PCB_STATUS(%a6),%a1
        rts

| Waits on the line event (id D5) until field D4 has begun: the tick count
| reaches twice the field number.
wait_field:
        move.l  %d5,%d0
        moveq   #EV_WAIT,%d1
        moveq   #1,%d2
        moveq   #1,%d3
        os9     F_EVENT
        bsr     read_ticks
        move.l  %d4,%d0
        add.l   %d0,%d0
        cmp.l   %d0,%d2
        blt.s   wait_field
        rts

        .include "audio_calls.inc"

n_line:         .asciz  "line_event"
n_tone:         .asciz  "tone.rtf"
n_audio:        .asciz  "/audio"
t_first:        .asciz  "wav: first play ended with status"
t_attenuation:  .asciz  "wav: attenuation set, error"
t_second:       .asciz  "wav: second play ended with status"
        .even
