# The state disc (guest/state/): processes that keep every kernel table busy
# for as long as a run lasts; the tests of saved states continue runs of it.
add_guest_module(state_launcher NAME cdi_launcher SOURCE state/st_launcher.s DATA 0x200 STACK 0x400 SUBDIR state)
set(state_guest_targets state_launcher)
foreach(program st_alarm st_field st_saver st_screen)
  add_guest_module(state_${program} NAME ${program} SOURCE state/${program}.s DATA 0x200 STACK 0x400 SUBDIR state)
  list(APPEND state_guest_targets state_${program})
endforeach()
# The same launcher under the name of the game's module whose ticks follow the
# planet pace: booted with --boot cdi_tribes, the pace changes when the
# alarms fire against the fields.
add_guest_module(state_tribes NAME cdi_tribes SOURCE state/st_launcher.s DATA 0x200 STACK 0x400 SUBDIR state)
list(APPEND state_guest_targets state_tribes)
add_guest_disc(state_disc MANIFEST state/state.manifest OUTPUT state DEPENDS ${state_guest_targets})
