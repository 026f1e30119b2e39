# The demo disc (guest/demo/): a launcher that starts three processes talking
# through the terminal, one of them keeping a run counter in NVRAM, and the
# picture (demo_picture). `make demo` runs it headless.
add_guest_module(demo_launcher NAME cdi_launcher SOURCE demo/cdi_launcher.s DATA 0x100 STACK 0x400 SUBDIR demo)
add_guest_module(demo_clock NAME demo_clock SOURCE demo/demo_clock.s DATA 0x100 STACK 0x400 SUBDIR demo)
add_guest_module(demo_reader NAME demo_reader SOURCE demo/demo_reader.s DATA 0x100 STACK 0x400 SUBDIR demo)
add_guest_module(demo_saver NAME demo_saver SOURCE demo/demo_saver.s DATA 0x100 STACK 0x400 SUBDIR demo)
# The picture: a landscape painted by cdi_paint, shown as DYUV behind the
# text that demo_picture draws.
set(demo_pictures ${GUEST_MODULE_DIR}/demo)
add_custom_command(OUTPUT ${demo_pictures}/landscape.ppm
                   COMMAND cdi_paint landscape ${demo_pictures}/landscape.ppm DEPENDS cdi_paint VERBATIM)
add_custom_command(OUTPUT ${demo_pictures}/landscape ${demo_pictures}/landscape.start
                   COMMAND cdi_picture --coding dyuv ${demo_pictures}/landscape.ppm ${demo_pictures}/landscape
                   DEPENDS cdi_picture ${demo_pictures}/landscape.ppm VERBATIM)
add_custom_target(demo_landscape DEPENDS ${demo_pictures}/landscape ${demo_pictures}/landscape.start)
add_guest_module(demo_picture NAME demo_picture SOURCE demo/demo_picture.s DATA 0x200 STACK 0x400 SUBDIR demo)
# The sound: music streamed through a CD play and a chime from a soundmap,
# both composed by music_synth and encoded at build time.
add_guest_module(demo_music NAME demo_music SOURCE demo/demo_music.s DATA 0x100 STACK 0x400 SUBDIR demo)
add_guest_sound(demo_music_sectors PIECE music OUTPUT music.xa SUBDIR demo)
add_guest_sound(demo_chime_groups PIECE chime OUTPUT chime.groups SUBDIR demo GROUPS)
add_guest_disc(demo_disc MANIFEST demo/demo.manifest OUTPUT demo
               DEPENDS demo_launcher demo_clock demo_reader demo_saver demo_picture demo_landscape
                       demo_music demo_music_sectors demo_chime_groups)
