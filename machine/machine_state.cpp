/*
 * Writes and reads RAM, processor and pending trace text as tagged sections. Each loader opens its
 * section by tag and leaves the live state alone when that fails. The context functions have no
 * section of their own: they handle a length and 32-bit words inside the section that is open, and
 * cpu_state_save and cpu_state_load wrap them for the core.
 */
#include "machine/machine_state.h"

#include <cstring>
#include <vector>

#include "cpu/m68k.h"
#include "machine/log.h"
#include "machine/memory.h"
#include "machine/state.h"

void memory_state_save_header(StateWriter& writer)
{
    // Tag and length are written by hand because the size is fixed, which lets the header be
    // produced without the RAM bytes.
    writer.block("MEM ", 4);
    writer.u32(MEM_SIZE);
}

void memory_state_save(StateWriter& writer)
{
    memory_state_save_header(writer);
    writer.block(mem_ram, MEM_SIZE);
}

void memory_state_load(StateReader& reader)
{
    if (reader.open_section("MEM "))
        reader.block(mem_ram, MEM_SIZE);
}

void cpu_context_save(StateWriter& writer, const uint8_t* context)
{
    // Length 0 stands for no context; the loader then frees the one it holds.
    if (!context) {
        writer.u32(0);
        return;
    }
    size_t size = m68k_context_size();
    writer.u32(uint32_t(size));
    // Whole words alone are written, so the context size has to be a multiple of 4 for a complete
    // copy.
    for (size_t at = 0; at + 4 <= size; at += 4) {
        uint32_t word;
        std::memcpy(&word, context + at, 4);
        writer.u32(word);
    }
}

void cpu_context_load(StateReader& reader, std::unique_ptr<uint8_t[]>& context)
{
    uint32_t size = reader.u32();
    if (size == 0) {
        context.reset();
        return;
    }
    if (size != m68k_context_size()) {
        reader.fail("the processor state has another layout");
        return;
    }
    if (!context)
        context = std::make_unique<uint8_t[]>(size);
    for (size_t at = 0; at + 4 <= size; at += 4) {
        uint32_t word = reader.u32();
        std::memcpy(context.get() + at, &word, 4);
    }
}

void cpu_state_save(StateWriter& writer)
{
    std::vector<uint8_t> context(m68k_context_size());
    m68k_save_context(context.data());
    writer.begin_section("CPU ");
    cpu_context_save(writer, context.data());
    writer.end_section();
}

void cpu_state_load(StateReader& reader)
{
    if (!reader.open_section("CPU "))
        return;
    std::unique_ptr<uint8_t[]> context;
    cpu_context_load(reader, context);
    // Length 0 is acceptable to cpu_context_load but not for the core. After a failed read the
    // core is not touched, as the context may be half filled.
    if (!context)
        reader.fail("the processor state is missing");
    else if (!reader.failed)
        m68k_restore_context(context.get());
}

namespace {
constexpr int LOG_LINE_BYTES = 1024; // the trace's longest line, newline and terminator included
}

void log_state_save(StateWriter& writer)
{
    LogPending pending = log_pending();
    writer.begin_section("LOG ");
    writer.u32(uint32_t(pending.current_length));
    writer.block(pending.current_line, size_t(pending.current_length));
    writer.u8(pending.previous_line ? 1 : 0);
    writer.text(pending.previous_line ? pending.previous_line : "", LOG_LINE_BYTES);
    writer.u32(pending.repeat_count);
    writer.end_section();
}

void log_state_load(StateReader& reader)
{
    if (!reader.open_section("LOG "))
        return;
    char current[LOG_LINE_BYTES];
    char previous[LOG_LINE_BYTES];
    uint32_t length = reader.count(LOG_LINE_BYTES);
    reader.block(current, length);
    bool have_previous = reader.u8() != 0;
    reader.text(previous, sizeof previous);
    unsigned repeat_count = reader.u32();
    // log_set_pending copies both lines, so passing these local buffers is enough.
    if (!reader.failed)
        log_set_pending({current, int(length), have_previous ? previous : nullptr, repeat_count});
}
