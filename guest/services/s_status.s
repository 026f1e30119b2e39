| s_status: the device status calls end to end. A vblank signal armed on
| /video wakes the process, sleeping until a signal, at the next field
| boundary, once; the option call reports the device types of a terminal and
| /video; an NVRAM file of 100 bytes reports the free NVRAM and is cut to 10
| bytes; a status code nobody serves succeeds. Exits with status 0.

        .include "os9.inc"
        .include "services.inc"

        .text
        module_header entry

entry:
        bsr     count_signals
        open_for_reading n_video, failed
        move.l  %d0,%d7                         | the /video path
        move.w  #SS_DC,%d1
        moveq   #DC_VBLANK_SIGNAL,%d2
        moveq   #12,%d3
        os9     I_SETSTT
        moveq   #0,%d0
        os9     F_SLEEP
        move.l  LAST_CODE(%a6),%d0
        lea     t_vblank(%pc),%a0
        bsr     write_value
        move.l  SIGNAL_LOG+4(%a6),%d0
        lea     t_tick(%pc),%a0
        bsr     write_value
        moveq   #5,%d0
        os9     F_SLEEP                         | not armed again: no signal
        move.l  COUNT(%a6),%d0
        lea     t_count(%pc),%a0
        bsr     write_value

        moveq   #STDOUT,%d0
        bsr     report_device_type
        move.l  %d7,%d0
        bsr     report_device_type

        lea     n_save(%pc),%a0
        moveq   #MODE_READ+MODE_WRITE,%d0
        moveq   #0,%d1
        os9     I_CREATE
        bcs     failed
        move.l  %d0,%d6
        lea     SCRATCH(%a6),%a0
        moveq   #100,%d1
        os9     I_WRITE
        bcs     failed
        move.l  %d6,%d0
        moveq   #SS_NVRAM_FREE,%d1
        os9     I_GETSTT
        bcs     failed
        move.l  %d2,%d0
        lea     t_free(%pc),%a0
        bsr     write_value
        move.l  %d6,%d0
        moveq   #SS_SIZE,%d1
        moveq   #10,%d2
        os9     I_SETSTT
        move.l  %d6,%d0
        moveq   #SS_SIZE,%d1
        os9     I_GETSTT
        move.l  %d2,%d0
        lea     t_size(%pc),%a0
        bsr     write_value

        move.l  %d7,%d0
        move.w  #0x99,%d1
        os9     I_GETSTT
        scs     %d0
        andi.l  #1,%d0
        lea     t_unserved(%pc),%a0
        bsr     write_value
        moveq   #0,%d1
failed:
        os9     F_EXIT

| Writes the device type that the option call reports for path D0.
report_device_type:
        lea     SCRATCH(%a6),%a0
        moveq   #SS_OPT,%d1
        os9     I_GETSTT
        moveq   #0,%d0
        move.b  SCRATCH(%a6),%d0
        lea     t_type(%pc),%a0
        bra     write_value

        .include "kernel/print.inc"
        .include "services_calls.inc"

n_video:        .asciz  "/video"
n_save:         .asciz  "/nvr/s_save"
t_vblank:       .asciz  "status: vblank signal"
t_tick:         .asciz  "status: at tick"
t_count:        .asciz  "status: signals"
t_type:         .asciz  "status: device type"
t_free:         .asciz  "status: nvram free"
t_size:         .asciz  "status: size after cut"
t_unserved:     .asciz  "status: unserved code failed"
        .even
