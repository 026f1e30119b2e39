| s_modules: the module, name, clock, CRC and memory calls end to end.
| F$DatMod then F$Link of the data module by name, two F$UnLinks by an inner
| address that remove it, F$Load and F$UnLoad of s_lib from the disc,
| F$PrsNam, F$CmpNam, F$CRC over this module (the CRC of a whole module is
| constant), F$Time in both forms, F$SRqMem and F$SRtMem. Exits with status 0.

        .include "os9.inc"
        .include "services.inc"

        .text
        module_header entry

entry:
        lea     n_shared(%pc),%a0
        moveq   #10,%d0                         | data bytes
        move.w  #0x8001,%d1                     | attributes/revision
        move.w  #0x0555,%d2                     | permissions
        move.w  #0x0400,%d3                     | type/language
        os9     F_DATMOD
        bcs     failed
        move.l  %a2,%d6                         | the module
        move.l  #0xcafef00d,(%a1)
        move.l  %a1,%d0
        sub.l   %d6,%d0
        lea     t_offset(%pc),%a0
        bsr     write_value

        lea     n_shared_caps(%pc),%a0
        os9     F_LINK
        bcs     failed
        move.l  (%a1),%d0
        lea     t_linked(%pc),%a0
        bsr     write_value
        moveq   #1,%d7
1:      movea.l %d6,%a2
        lea     0x3e(%a2),%a2                   | inside the data, not the start
        os9     F_UNLINK
        bcs     failed
        dbra    %d7,1b
        lea     n_shared(%pc),%a0
        os9     F_LINK
        lea     t_gone(%pc),%a0
        bsr     write_word_d1

        lea     p_lib(%pc),%a0
        moveq   #1,%d0
        os9     F_LOAD
        bcs     failed
        move.l  (%a1),%d0
        lea     t_loaded(%pc),%a0
        bsr     write_value
        lea     n_lib(%pc),%a0
        os9     F_UNLOAD
        bcs     failed
        lea     n_lib(%pc),%a0
        os9     F_UNLOAD
        lea     t_unloaded(%pc),%a0
        bsr     write_word_d1

        lea     s_path(%pc),%a0
        os9     F_PRSNAM
        bcs     failed
        move.l  %a1,%d0
        sub.l   %a0,%d0
        lea     t_parsed(%pc),%a0
        bsr     write_value
        lea     s_pattern(%pc),%a0
        moveq   #3,%d1
        lea     s_name(%pc),%a1
        os9     F_CMPNAM
        scs     %d0
        andi.l  #1,%d0
        lea     t_compared(%pc),%a0
        bsr     write_value

        lea     n_self(%pc),%a0
        os9     F_LINK
        bcs     failed
        movea.l %a2,%a0
        move.l  4(%a2),%d0                      | module size
        move.l  #0xffffff,%d1
        os9     F_CRC
        move.l  %d1,%d0
        lea     t_crc(%pc),%a0
        bsr     write_value

        moveq   #0,%d0
        os9     F_TIME
        move.l  %d1,%d4
        lea     t_time(%pc),%a0
        bsr     write_value
        move.l  %d4,%d0
        lea     t_date(%pc),%a0
        bsr     write_value
        moveq   #0,%d0
        move.w  %d2,%d0
        lea     t_weekday(%pc),%a0
        bsr     write_value
        moveq   #1,%d0
        os9     F_TIME
        move.l  %d1,%d0
        lea     t_julian(%pc),%a0
        bsr     write_value

        moveq   #0x21,%d0
        os9     F_SRQMEM
        bcs     failed
        lea     t_granted(%pc),%a0
        bsr     write_value
        os9     F_SRTMEM
        moveq   #0,%d1
failed:
        os9     F_EXIT

        .include "kernel/print.inc"
        .include "services_calls.inc"

n_shared:       .asciz  "shared"
n_shared_caps:  .asciz  "SHARED"
n_lib:          .asciz  "s_lib"
n_self:         .asciz  "s_modules"
p_lib:          .asciz  "/cd/s_lib"
s_path:         .asciz  "/abc.d$f_1 x"
s_pattern:      .ascii  "S_*"
s_name:         .asciz  "s_modules"
t_offset:       .asciz  "modules: data at module +"
t_linked:       .asciz  "modules: linked data"
t_gone:         .asciz  "modules: link after two unlinks error"
t_loaded:       .asciz  "modules: loaded data"
t_unloaded:     .asciz  "modules: second unload error"
t_parsed:       .asciz  "modules: parsed name length"
t_compared:     .asciz  "modules: names differ"
t_crc:          .asciz  "modules: crc of this module"
t_time:         .asciz  "modules: time"
t_date:         .asciz  "modules: date"
t_weekday:      .asciz  "modules: weekday"
t_julian:       .asciz  "modules: julian day"
t_granted:      .asciz  "modules: memory granted"
        .even
