| a_masks: channel masks changed while the play runs. masks.rtf alternates
| audio sectors on channel 1 (the chime, 4-bit mono at 37 800 Hz) with data
| sectors on channel 0. The play starts with both channels selected but no
| audio channel played: the audio sectors are only stored (PCL B counts
| them). Once the first data PCL (A, two sectors) is complete, the program
| lets channel 1 be played (achan bit 1) and drops channel 0 from chan: from
| the next sector on the sound plays, and the data sectors are no longer
| routed. Exits with status 0.

        .include "os9.inc"
        .include "audio.inc"

        .text
        module_header entry

entry:
        bsr     clear_play_area
        lea     n_masks(%pc),%a0
        bsr     open_file
        move.l  %d0,%d7

        moveq   #3,%d0
        move.l  %d0,PCB+PCB_CHAN(%a6)           | channels 0 and 1; achan 0
        lea     DATA_TABLE(%a6),%a0
        move.l  %a0,PCB+PCB_DATA(%a6)
        lea     PCL_A(%a6),%a1
        move.l  %a1,(%a0)                       | data channel 0: A
        lea     AUDIO_TABLE(%a6),%a0
        move.l  %a0,PCB+PCB_AUDIO(%a6)
        lea     PCL_B(%a6),%a1
        move.l  %a1,4(%a0)                      | audio channel 1: B
        moveq   #2,%d0
        move.l  %d0,PCL_A+PCL_SIZE(%a6)         | both count only
        moveq   #100,%d0
        move.l  %d0,PCL_B+PCL_SIZE(%a6)

        move.l  %d7,%d0
        bsr     start_play
        lea     t_started(%pc),%a0
        bsr     write_result
1:      moveq   #1,%d0                          | wait for A
        os9     F_SLEEP
        btst    #0,PCL_A+PCL_CONTROL(%a6)
        beq.s   1b
        report_long t_audio_bytes, PCL_B+PCL_BYTES(%a6)  | stored, not played, so far
        | One write for both masks, so that the play never sees one without
        | the other: the low word of chan (offset 10) and achan (offset 12).
        move.l  #0x00020002,PCB+PCB_CHAN+2(%a6) | route and play channel 1 only
        move.l  #200,%d0
        bsr     wait_play_end

        report_word t_status, PCB+PCB_STATUS(%a6)
        report_long t_audio_bytes, PCL_B+PCL_BYTES(%a6)  | every audio sector: 2304 bytes each
        report_long t_data_bytes, PCL_A+PCL_BYTES(%a6)  | A alone: two data sectors
        moveq   #0,%d1
        os9     F_EXIT

        .include "audio_calls.inc"

n_masks:        .asciz  "masks.rtf"
t_started:      .asciz  "masks: play started, error"
t_status:       .asciz  "masks: status"
t_audio_bytes:  .asciz  "masks: audio PCL bytes"
t_data_bytes:   .asciz  "masks: data PCL bytes"
        .even
