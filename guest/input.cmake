# The input test disc (guest/input/): a program that watches the pointer
# device, booted by the headless input tests and the window tests.
add_guest_module(input_ptr_watch NAME ptr_watch SOURCE input/ptr_watch.s DATA 0x100 STACK 0x400 SUBDIR input)
add_guest_disc(input_disc MANIFEST discs/input.manifest OUTPUT input DEPENDS input_ptr_watch)
