| a_chain: a PCL chain that loops. The only data PCL, A, holds one sector and
| names itself as the next PCL, so every sector after the first finds it
| still marked complete: the play counts each of those as a PCL skipped by
| the game, and fills it again. chain.rtf holds four data sectors on channel
| 0, the last one ending the record and the file; with records = 0 the play
| ends at that first end of record with status 0x0101. Exits with status 0.

        .include "os9.inc"
        .include "audio.inc"

        .text
        module_header entry

entry:
        bsr     count_signals
        bsr     clear_play_area
        lea     n_chain(%pc),%a0
        bsr     open_file
        move.l  %d0,%d7

        move.w  #0x20,PCB+PCB_SIGNAL(%a6)
        moveq   #1,%d0
        move.l  %d0,PCB+PCB_CHAN(%a6)           | channel 0; records 0
        lea     DATA_TABLE(%a6),%a0
        move.l  %a0,PCB+PCB_DATA(%a6)
        lea     PCL_A(%a6),%a1
        move.l  %a1,(%a0)
        move.l  %a1,PCL_A+PCL_NEXT(%a6)         | A follows itself
        move.w  #0x41,PCL_A+PCL_SIGNAL(%a6)
        move.l  %d0,PCL_A+PCL_SIZE(%a6)         | one sector, counted only

        play_to_end t_started, t_status
        report_byte t_control, PCL_A+PCL_CONTROL(%a6)
        report_long t_bytes, PCL_A+PCL_BYTES(%a6)  | the last filling only
        bsr     write_signal_log
        moveq   #0,%d1
        os9     F_EXIT

        .include "audio_calls.inc"

n_chain:        .asciz  "chain.rtf"
t_started:      .asciz  "chain: play started, error"
t_status:       .asciz  "chain: status"
t_control:      .asciz  "chain: PCL control"
t_bytes:        .asciz  "chain: PCL bytes"
        .even
