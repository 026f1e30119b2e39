| a_eof: a play started at the end of its file. tail.rtf is listed with 4096
| bytes but holds three sectors; with the position at 4096 the play has no
| sector left to play, yet still reads and routes the one at its first LBN
| (the file's third sector) before it ends with status 0x0181. Exits with
| status 0.

        .include "os9.inc"
        .include "audio.inc"

        .text
        module_header entry

entry:
        bsr     clear_play_area
        lea     n_tail(%pc),%a0
        bsr     open_file
        move.l  %d0,%d7
        move.l  #4096,%d1                       | the end of the file
        os9     I_SEEK
        lea     t_seek(%pc),%a0
        bsr     write_result

        moveq   #1,%d0
        move.l  %d0,PCB+PCB_CHAN(%a6)           | channel 0
        lea     DATA_TABLE(%a6),%a0
        move.l  %a0,PCB+PCB_DATA(%a6)
        lea     PCL_A(%a6),%a1
        move.l  %a1,(%a0)
        lea     BUFFER_A(%a6),%a0
        move.l  %a0,PCL_A+PCL_BUFFER(%a6)
        moveq   #2,%d0
        move.l  %d0,PCL_A+PCL_SIZE(%a6)

        play_to_end t_started, t_status
        report_long t_bytes, PCL_A+PCL_BYTES(%a6)
        report_long t_first_bytes, BUFFER_A(%a6)
        moveq   #0,%d1
        os9     F_EXIT

        .include "audio_calls.inc"

n_tail:         .asciz  "tail.rtf"
t_seek:         .asciz  "eof: seek to the end, error"
t_started:      .asciz  "eof: play started, error"
t_status:       .asciz  "eof: status"
t_bytes:        .asciz  "eof: PCL bytes"
t_first_bytes:  .asciz  "eof: the sector starts with"
        .even
