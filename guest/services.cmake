# The services test disc (guest/services/): programs that exercise signals,
# intercepts, events, alarms, the module and utility calls and the device
# status calls, each booted with --boot by the tests in tests/e2e_services.
set(services_guest_programs s_signals s_sigchild s_events s_evwaiter s_alarms s_modules s_status s_nvfill)
set(services_guest_targets)
foreach(program ${services_guest_programs})
  add_guest_module(services_${program} NAME ${program} SOURCE services/${program}.s DATA 0x200 STACK 0x400
                   SUBDIR services)
  list(APPEND services_guest_targets services_${program})
endforeach()
add_guest_module(services_s_lib NAME s_lib SOURCE services/s_lib.s TYPE 4 SUBDIR services)
add_guest_disc(services_disc MANIFEST discs/services.manifest OUTPUT services
               DEPENDS ${services_guest_targets} services_s_lib)
