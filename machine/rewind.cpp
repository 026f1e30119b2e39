#include "machine/rewind.h"

#include <zstd.h>

#include <cstring>
#include <deque>
#include <vector>

#include "kernel/scheduler.h"
#include "machine/log.h"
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
    std::vector<uint8_t> capture; // the state being captured (memory reused)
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

// The page of `state` at `offset`, or zeros past its end.
void page_of(const std::vector<uint8_t>& state, size_t offset, uint8_t* page)
{
    size_t length = offset < state.size() ? std::min(PAGE_BYTES, state.size() - offset) : 0;
    if (length)
        std::memcpy(page, state.data() + offset, length);
    std::memset(page + length, 0, PAGE_BYTES - length);
}

// The records of every page in which `older` differs from `newer`.
void collect_differences(const std::vector<uint8_t>& older, const std::vector<uint8_t>& newer)
{
    history.records.clear();
    size_t span = std::max(older.size(), newer.size());
    uint8_t old_page[PAGE_BYTES];
    uint8_t new_page[PAGE_BYTES];
    for (size_t offset = 0; offset < span; offset += PAGE_BYTES) {
        bool whole = offset + PAGE_BYTES <= older.size() && offset + PAGE_BYTES <= newer.size();
        if (whole && std::memcmp(older.data() + offset, newer.data() + offset, PAGE_BYTES) == 0)
            continue;
        page_of(older, offset, old_page);
        page_of(newer, offset, new_page);
        size_t at = history.records.size();
        history.records.resize(at + 4 + PAGE_BYTES);
        uint8_t* record = history.records.data() + at;
        put_le32(record, uint32_t(offset / PAGE_BYTES));
        for (size_t i = 0; i < PAGE_BYTES; ++i)
            record[4 + i] = old_page[i] ^ new_page[i];
    }
}

void forget_oldest_beyond_budget()
{
    size_t whole = history.newest.capacity() + history.capture.capacity() + history.records.capacity();
    while (!history.steps.empty() && whole + history.step_bytes > history.budget) {
        history.step_bytes -= history.steps.front().pages.size();
        history.steps.pop_front();
    }
}

// Turns `newest` into the state before it.
void undo_step(const RewindStep& step)
{
    history.records.resize(ZSTD_getFrameContentSize(step.pages.data(), step.pages.size()));
    size_t length =
        ZSTD_decompress(history.records.data(), history.records.size(), step.pages.data(), step.pages.size());
    if (ZSTD_isError(length))
        fatal_stop("rewind: a kept state is damaged");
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
    state_capture_into(history.capture);
    if (!history.newest.empty()) {
        collect_differences(history.newest, history.capture);
        if (!history.compressor)
            history.compressor = ZSTD_createCCtx();
        RewindStep step;
        step.cycle_count = history.newest_cycle;
        step.size = history.newest.size();
        step.pages.resize(ZSTD_compressBound(history.records.size()));
        size_t length = ZSTD_compressCCtx(history.compressor, step.pages.data(), step.pages.size(),
                                          history.records.data(), history.records.size(), COMPRESSION_LEVEL);
        if (ZSTD_isError(length))
            fatal_stop("rewind: %s", ZSTD_getErrorName(length));
        step.pages.resize(length);
        step.pages.shrink_to_fit();
        history.step_bytes += step.pages.size();
        history.steps.push_back(std::move(step));
    }
    std::swap(history.newest, history.capture);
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
        undo_step(history.steps.back());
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
    return history.step_bytes + history.newest.capacity() + history.capture.capacity() +
           history.records.capacity();
}

uint64_t rewind_span_cycles()
{
    if (history.newest.empty())
        return 0;
    uint64_t oldest = history.steps.empty() ? history.newest_cycle : history.steps.front().cycle_count;
    return history.newest_cycle - oldest;
}
