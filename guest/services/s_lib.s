| s_lib: a data module for F$Load; its data begins with a known word.

        .include "os9.inc"

        .text
        module_header data

data:   .long   0x5eed1234
        .long   0
