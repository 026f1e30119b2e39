| A hostile guest for bench/hostile_bench: a soundmap of 4096 sound groups
| (whatever memory holds from 0x300000) played 65 535 times over, started
| again and again, without end.

        .include "os9.inc"
        .include "audio/audio_device.inc"

        .text
        module_header entry

entry:
        open_for_reading n_audio, done, .s
        move.l  %d0,%d7
        move.l  %d7,%d0
        move.w  #SS_SOUNDMAP,%d1
        moveq   #SM_CREATE,%d2
        moveq   #0,%d3
        moveq   #0,%d4
        movea.l #0x300000,%a0
        os9     I_SETSTT
        bcs.s   done
        move.l  %d0,%d6                         | the soundmap's id
        move.l  %d7,%d0
        move.w  #SS_SOUNDMAP,%d1
        moveq   #SM_DESCRIPTOR,%d2
        move.l  %d6,%d3
        os9     I_GETSTT
        bcs.s   done
        clr.w   SMD_FIRST(%a0)
        move.w  #4095,SMD_LAST(%a0)
        move.w  #0xFFFF,SMD_LOOPS(%a0)
again:
        move.l  %d7,%d0
        move.w  #SS_SOUNDMAP,%d1
        moveq   #SM_PLAY,%d2
        move.l  %d6,%d3
        suba.l  %a0,%a0
        os9     I_SETSTT
        bra.s   again
done:
        os9     F_EXIT

n_audio: .asciz "/audio"
        .even
