// The module, memory, name, clock, CRC and system-global calls: not served
// yet, each answers "unknown service".
#include "kernel/module_calls.h"

#include "kernel/dispatcher.h"

void call_link() { call_unimplemented(); }
void call_load() { call_unimplemented(); }
void call_unlink() { call_unimplemented(); }
void call_unload() { call_unimplemented(); }
void call_data_module() { call_unimplemented(); }
void call_parse_name() { call_unimplemented(); }
void call_compare_names() { call_unimplemented(); }
void call_time() { call_unimplemented(); }
void call_crc() { call_unimplemented(); }
void call_set_system() { call_unimplemented(); }
void call_request_memory() { call_unimplemented(); }
void call_return_memory() { call_unimplemented(); }
void call_request_colour_memory() { call_unimplemented(); }
