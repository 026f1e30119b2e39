| a_records: a play of three records through a chain of PCLs. records.rtf
| holds eight data sectors on channel 0 with an end of record after every
| second one. The PCB asks for 3 records; the data PCLs A and B (two-sector
| buffers) and C (counting only) are chained, each with its own signal. The
| play ends at the third end of record with status 0x0101: each of the first
| two ends of record adds 0x0001 and sends the PCB's signal, and each PCL
| completes with its signal before the end of record of its last sector is
| reported. Exits with status 0.

        .include "os9.inc"
        .include "audio.inc"

        .set    PCB_SIGNAL_CODE, 0x20

        .text
        module_header entry

entry:
        bsr     count_signals
        bsr     clear_play_area
        lea     n_records(%pc),%a0
        bsr     open_file
        move.l  %d0,%d7

        move.w  #PCB_SIGNAL_CODE,PCB+PCB_SIGNAL(%a6)
        moveq   #3,%d0
        move.l  %d0,PCB+PCB_RECORDS(%a6)
        moveq   #1,%d0
        move.l  %d0,PCB+PCB_CHAN(%a6)           | channel 0
        lea     DATA_TABLE(%a6),%a0
        move.l  %a0,PCB+PCB_DATA(%a6)
        lea     PCL_A(%a6),%a1
        move.l  %a1,(%a0)                       | channel 0 starts with A

        move.w  #0x31,PCL_A+PCL_SIGNAL(%a6)     | A: two sectors into BUFFER_A, then B
        lea     PCL_B(%a6),%a0
        move.l  %a0,PCL_A+PCL_NEXT(%a6)
        lea     BUFFER_A(%a6),%a0
        move.l  %a0,PCL_A+PCL_BUFFER(%a6)
        moveq   #2,%d0
        move.l  %d0,PCL_A+PCL_SIZE(%a6)
        move.w  #0x32,PCL_B+PCL_SIGNAL(%a6)     | B: two sectors into BUFFER_B, then C
        lea     PCL_C(%a6),%a0
        move.l  %a0,PCL_B+PCL_NEXT(%a6)
        lea     BUFFER_B(%a6),%a0
        move.l  %a0,PCL_B+PCL_BUFFER(%a6)
        move.l  %d0,PCL_B+PCL_SIZE(%a6)
        move.w  #0x33,PCL_C+PCL_SIGNAL(%a6)     | C: counts up to ten sectors, copies none
        moveq   #10,%d0
        move.l  %d0,PCL_C+PCL_SIZE(%a6)
        move.b  #0xFF,PCL_C+PCL_CONTROL(%a6)    | cleared when the play starts filling it

        play_to_end t_started, t_status
        report_long t_records, PCB+PCB_RECORDS(%a6)
        lea     PCL_A(%a6),%a2
        bsr     report_pcl
        lea     PCL_B(%a6),%a2
        bsr     report_pcl
        lea     PCL_C(%a6),%a2
        bsr     report_pcl
        report_long t_table, DATA_TABLE(%a6)    | C's next: 0
        report_long t_first_bytes, BUFFER_A+2324(%a6)  | the start of the file's second sector
        bsr     write_signal_log
        moveq   #0,%d1
        os9     F_EXIT

| Writes the control byte, the submode and the byte count of the PCL at A2.
report_pcl:
        report_byte t_control, PCL_CONTROL(%a2)
        report_byte t_submode, PCL_SUBMODE(%a2)
        lea     t_bytes(%pc),%a0
        lea     PCL_BYTES(%a2),%a1
        bra     write_long_at

        .include "audio_calls.inc"

n_records:      .asciz  "records.rtf"
t_started:      .asciz  "records: play started, error"
t_status:       .asciz  "records: status"
t_records:      .asciz  "records: records left"
t_control:      .asciz  "records: PCL control"
t_submode:      .asciz  "records: PCL submode"
t_bytes:        .asciz  "records: PCL bytes"
t_table:        .asciz  "records: data table entry 0"
t_first_bytes:  .asciz  "records: second sector starts with"
        .even
