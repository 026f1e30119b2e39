# Discs for bench/run_bench: one whose process mostly sleeps, one whose
# process never stops computing.
add_guest_module(bench_sleeper_module NAME cdi_launcher SOURCE bench/sleeper.s DATA 0x100 STACK 0x400 SUBDIR bench_sleeper)
add_guest_module(bench_spinner_module NAME cdi_launcher SOURCE bench/spinner.s DATA 0x100 STACK 0x400 SUBDIR bench_spinner)
add_guest_disc(bench_sleeper_disc MANIFEST bench/sleeper.manifest OUTPUT bench_sleeper DEPENDS bench_sleeper_module)
add_guest_disc(bench_spinner_disc MANIFEST bench/spinner.manifest OUTPUT bench_spinner DEPENDS bench_spinner_module)
# The window benchmark's disc: the demo's music, looped for ever.
add_guest_module(bench_music_module NAME cdi_launcher SOURCE bench/music.s DATA 0x100 STACK 0x400 SUBDIR bench_music)
add_guest_disc(bench_music_disc MANIFEST bench/music.manifest OUTPUT bench_music
               DEPENDS bench_music_module demo_music_sectors)
# bench/input_latency_bench's disc: a picture that follows the pointer.
add_guest_module(bench_follow_module NAME cdi_launcher SOURCE bench/follow.s DATA 0x200 STACK 0x400 SUBDIR bench_follow)
add_guest_disc(bench_follow_disc MANIFEST bench/follow.manifest OUTPUT bench_follow DEPENDS bench_follow_module)
# bench/hostile_bench's disc: guests that ask for as much host work per call
# as they can, each booted by its name.
set(hostile_modules)
foreach(kind crc names write nvram read soundmap)
  add_guest_module(bench_hostile_${kind} NAME hostile_${kind} SOURCE bench/hostile/${kind}.s DATA 0x100 STACK 0x400
                   SUBDIR bench_hostile)
  list(APPEND hostile_modules bench_hostile_${kind})
endforeach()
add_guest_disc(bench_hostile_disc MANIFEST bench/hostile.manifest OUTPUT bench_hostile
               DEPENDS ${hostile_modules} demo_landscape)
