# The kernel test disc (guest/kernel/): one small program per behaviour of the
# processes, the scheduler and the system call dispatcher, each booted with
# --boot by the tests in tests/e2e_kernel.
set(kernel_guest_programs k_boot k_fork k_child k_chain k_chained k_sleep k_mem k_calls k_deadlock k_trap1 k_late_trap k_spin)
set(kernel_guest_targets)
foreach(program ${kernel_guest_programs})
  add_guest_module(kernel_${program} NAME ${program} SOURCE kernel/${program}.s DATA 0x100 STACK 0x400 SUBDIR kernel)
  list(APPEND kernel_guest_targets kernel_${program})
endforeach()
add_guest_disc(kernel_disc MANIFEST discs/kernel.manifest OUTPUT kernel DEPENDS ${kernel_guest_targets})
