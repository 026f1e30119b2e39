| The music benchmark disc's launcher: streams music.rtf (eight seconds of
| music, one stereo audio sector in every four) through a CD play and starts
| it again whenever it ends, for ever, so that the player makes sound all the
| time. The play's end signal only wakes the field wait.

        .include "os9.inc"
        .include "audio/audio_device.inc"

        .set    PLAY_ENDED_SIGNAL, 0x60
        .set    MUSIC_CHANNEL_BIT, 1            | the music is on channel 0

        .set    PCB, -0x8000                    | the play control block, 0x20 bytes

        .text
        module_header entry

entry:
        lea     ignore_signal(%pc),%a0
        os9     F_ICPT
        open_for_reading n_music, done
        move.l  %d0,%d7                         | D7: the music file
        lea     n_line(%pc),%a0
        moveq   #EV_LINK,%d1
        os9     F_EVENT
        bcs     done
        move.l  %d0,%d5                         | D5: the line event
        bsr     start_music
field_loop:
        move.l  %d5,%d0
        moveq   #EV_WAIT,%d1
        moveq   #1,%d2
        moveq   #1,%d3
        os9     F_EVENT
        move.w  PCB+PCB_STATUS(%a6),%d0
        andi.w  #PLAY_ENDED,%d0
        beq.s   field_loop
        bsr     start_music
        bra.s   field_loop
done:
        os9     F_EXIT

| Starts the music from the beginning of its file with a cleared PCB.
start_music:
        sound_pcb PLAY_ENDED_SIGNAL, MUSIC_CHANNEL_BIT
        play_from_start
        rts

ignore_signal:
        os9     F_RTE

n_music:        .asciz  "music.rtf"
n_line:         .asciz  "line_event"
        .even
