#include "machine/rewind.h"

#include <zstd.h>

#include <cstring>
#include <deque>
#include <vector>

#include "kernel/scheduler.h"
#include "machine/log.h"
#include "machine/memory.h"
#include "machine/state_file.h"

namespace {

constexpr size_t PAGE_BYTES = 4096;
constexpr int COMPRESSION_LEVEL = 1; // fast: captures happen several times a second

// How to turn the state after it back into one older state.
struct RewindStep {
    uint64_t cycle_count = 0;   // of the older state
    size_t size = 0;            // bytes of the older state
    std::vector<uint8_t> pages; // compressed: (page index u32, page xor newer page) records
};

struct RewindHistory {
    size_t budget = REWIND_DEFAULT_BUDGET;
    std::vector<uint8_t> newest; // the newest kept state, whole; empty when none
    uint64_t newest_cycle = 0;
    std::deque<RewindStep> steps; // oldest first
    size_t step_bytes = 0;        // compressed bytes of all steps
    // The state being captured is `head`, the RAM and `tail` in a row: the
    // RAM is compared where it lies instead of being copied (memory reused).
    std::vector<uint8_t> head, tail;
    std::vector<uint8_t> records; // uncompressed page records (memory reused)
    ZSTD_CCtx* compressor = nullptr;
};
RewindHistory history;

void put_le32(uint8_t* to, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        to[i] = uint8_t(value >> (8 * i));
}

uint32_t get_le32(const uint8_t* from)
{
    return uint32_t(from[0]) | uint32_t(from[1]) << 8 | uint32_t(from[2]) << 16 | uint32_t(from[3]) << 24;
}

struct Piece {
    const uint8_t* data;
    size_t size;
};

// The page of the state being captured at `offset`, zeros past its end:
// where it lies whole inside one piece, that piece's bytes themselves,
// else assembled in `page`.
const uint8_t* captured_page(size_t offset, uint8_t* page)
{
    const Piece pieces[] = {{history.head.data(), history.head.size()},
                            {mem_ram, MEM_SIZE},
                            {history.tail.data(), history.tail.size()}};
    size_t start = 0;
    for (const Piece& piece : pieces) {
        if (offset >= start && offset + PAGE_BYTES <= start + piece.size)
            return piece.data + (offset - start);
        start += piece.size;
    }
    size_t filled = 0;
    start = 0;
    for (const Piece& piece : pieces) {
        size_t at = offset + filled;
        if (filled < PAGE_BYTES && at >= start && at < start + piece.size) {
            size_t length = std::min(PAGE_BYTES - filled, start + piece.size - at);
            std::memcpy(page + filled, piece.data + (at - start), length);
            filled += length;
        }
        start += piece.size;
    }
    std::memset(page + filled, 0, PAGE_BYTES - filled);
    return page;
}

// The records of every page in which the newest kept state differs from the
// state being captured (`size` bytes), which then takes its place.
void collect_differences(size_t size)
{
    history.records.clear();
    std::vector<uint8_t>& older = history.newest;
    size_t older_size = older.size();
    size_t span = std::max(older_size, size);
    older.resize(span); // zeros past the end, as pages past a shorter state read
    uint8_t assembled[PAGE_BYTES];
    for (size_t offset = 0; offset < span; offset += PAGE_BYTES) {
        const uint8_t* newer = captured_page(offset, assembled);
        uint8_t* old_page = older.data() + offset;
        size_t length = std::min(PAGE_BYTES, span - offset);
        bool whole = offset + PAGE_BYTES <= older_size && offset + PAGE_BYTES <= size;
        if (whole && std::memcmp(old_page, newer, PAGE_BYTES) == 0)
            continue;
        size_t at = history.records.size();
        history.records.resize(at + 4 + PAGE_BYTES);
        uint8_t* record = history.records.data() + at;
        put_le32(record, uint32_t(offset / PAGE_BYTES));
        for (size_t i = 0; i < PAGE_BYTES; ++i)
            record[4 + i] = (i < length ? old_page[i] : 0) ^ newer[i];
        std::memcpy(old_page, newer, length);
    }
    older.resize(size);
}

void forget_oldest_beyond_budget()
{
    size_t whole = history.newest.capacity() + history.head.capacity() + history.tail.capacity() +
                   history.records.capacity();
    while (!history.steps.empty() && whole + history.step_bytes > history.budget) {
        history.step_bytes -= history.steps.front().pages.size();
        history.steps.pop_front();
    }
}

// Turns `newest` into the state before it; false (after a fatal stop that
// returned) when the step is damaged.
bool undo_step(const RewindStep& step)
{
    history.records.resize(ZSTD_getFrameContentSize(step.pages.data(), step.pages.size()));
    size_t length =
        ZSTD_decompress(history.records.data(), history.records.size(), step.pages.data(), step.pages.size());
    if (ZSTD_isError(length)) {
        fatal_stop("rewind: a kept state is damaged");
        return false;
    }
    std::vector<uint8_t>& state = history.newest;
    state.resize(std::max(state.size(), step.size));
    for (size_t at = 0; at + 4 + PAGE_BYTES <= length; at += 4 + PAGE_BYTES) {
        size_t offset = size_t(get_le32(history.records.data() + at)) * PAGE_BYTES;
        size_t bytes = std::min(PAGE_BYTES, state.size() - offset);
        for (size_t i = 0; i < bytes; ++i)
            state[offset + i] ^= history.records[at + 4 + i];
    }
    state.resize(step.size);
    history.newest_cycle = step.cycle_count;
    return true;
}

} // namespace

void rewind_reset(size_t budget)
{
    history.budget = budget;
    history.newest.clear();
    history.steps.clear();
    history.step_bytes = 0;
}

void rewind_capture()
{
    if (history.newest.empty()) {
        state_capture_into(history.newest);
        history.newest_cycle = cycle_count();
        forget_oldest_beyond_budget();
        return;
    }
    RewindStep step;
    step.cycle_count = history.newest_cycle;
    step.size = history.newest.size();
    state_capture_around_memory(history.head, history.tail);
    collect_differences(history.head.size() + MEM_SIZE + history.tail.size());
    if (!history.compressor)
        history.compressor = ZSTD_createCCtx();
    step.pages.resize(ZSTD_compressBound(history.records.size()));
    size_t length = ZSTD_compressCCtx(history.compressor, step.pages.data(), step.pages.size(),
                                      history.records.data(), history.records.size(), COMPRESSION_LEVEL);
    if (ZSTD_isError(length)) {
        fatal_stop("rewind: %s", ZSTD_getErrorName(length));
        return;
    }
    step.pages.resize(length);
    step.pages.shrink_to_fit();
    history.step_bytes += step.pages.size();
    history.steps.push_back(std::move(step));
    history.newest_cycle = cycle_count();
    forget_oldest_beyond_budget();
}

bool rewind_step_back()
{
    if (history.newest.empty())
        return false;
    if (cycle_count() == history.newest_cycle) {
        if (history.steps.empty())
            return false;
        if (!undo_step(history.steps.back()))
            return false;
        history.step_bytes -= history.steps.back().pages.size();
        history.steps.pop_back();
    }
    state_restore_own(history.newest);
    return true;
}

int rewind_state_count()
{
    return history.newest.empty() ? 0 : int(history.steps.size()) + 1;
}

size_t rewind_memory_bytes()
{
    return history.step_bytes + history.newest.capacity() + history.head.capacity() +
           history.tail.capacity() + history.records.capacity();
}

uint64_t rewind_span_cycles()
{
    if (history.newest.empty())
        return 0;
    uint64_t oldest = history.steps.empty() ? history.newest_cycle : history.steps.front().cycle_count;
    return history.newest_cycle - oldest;
}
