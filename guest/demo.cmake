# The demo disc (guest/demo/): a launcher that starts three processes talking
# through the terminal, one of them keeping a run counter in NVRAM. `make demo`
# runs it headless.
add_guest_module(demo_launcher NAME cdi_launcher SOURCE demo/cdi_launcher.s DATA 0x100 STACK 0x400 SUBDIR demo)
add_guest_module(demo_clock NAME demo_clock SOURCE demo/demo_clock.s DATA 0x100 STACK 0x400 SUBDIR demo)
add_guest_module(demo_reader NAME demo_reader SOURCE demo/demo_reader.s DATA 0x100 STACK 0x400 SUBDIR demo)
add_guest_module(demo_saver NAME demo_saver SOURCE demo/demo_saver.s DATA 0x100 STACK 0x400 SUBDIR demo)
add_guest_disc(demo_disc MANIFEST demo/demo.manifest OUTPUT demo
               DEPENDS demo_launcher demo_clock demo_reader demo_saver)
