// Runs 68000 single-step conformance vectors (*.json.bin files) against the
// processor core and reports, per file, the tests that pass and fail on
// processor state and on cycle count.
//
// Usage: cpu_conformance [--verbose] [--require-all-except NAME,NAME...] PATH
// PATH is a folder of vector files or one file. Without --require-all-except
// the exit status is 0 only when every test passes on state; with it, files
// whose name (up to the first '.') is listed may fail. Tests that record an
// address error are skipped: the core does not model address errors.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "cpu/m68k.h"
#include "machine/memory.h"

namespace {

// Parses vector files into before-and-after records and replays them on a single global processor
// core and its memory. A record's initial state is loaded, the core runs one step, and registers,
// listed memory and cycle count are compared with the recorded outcome. Memory is shared by
// successive tests, so the words a test names are zeroed after the comparison and before the next
// load. Memory and core must be initialised once before the first test. Only state mismatches
// decide the exit status; cycle counts are reported.
constexpr uint32_t FILE_MAGIC = 0x1A3F5D71;
constexpr uint32_t TEST_MAGIC = 0xABC12367;
constexpr uint32_t NAME_MAGIC = 0x89ABCDEF;
constexpr uint32_t STATE_MAGIC = 0x01234567;
constexpr uint32_t BUS_MAGIC = 0x456789AB;
constexpr int STATE_REGISTER_COUNT = 19; // D0-D7, A0-A6, USP, SSP, SR, PC
constexpr uint8_t BUS_READ_ADDRESS_ERROR = 4;
constexpr uint8_t BUS_WRITE_ADDRESS_ERROR = 5;

const char* const STATE_REGISTER_NAMES[STATE_REGISTER_COUNT] = {"D0", "D1",  "D2",  "D3", "D4", "D5", "D6",
                                                                "D7", "A0",  "A1",  "A2", "A3", "A4", "A5",
                                                                "A6", "USP", "SSP", "SR", "PC"};
// Positions in ProcessorState::regs that need their own core register. Indices 0 to 14 map by
// offset from M68K_REG_D0 instead.
enum StateIndex { STATE_USP = 15, STATE_SSP = 16, STATE_SR = 17, STATE_PC = 18 };

struct RamWord {
    uint32_t address;
    uint16_t value;
};

struct ProcessorState {
    uint32_t regs[STATE_REGISTER_COUNT];
    // The two words already fetched when the state was recorded. They belong at PC - 4 and PC - 2.
    uint16_t prefetch[2];
    std::vector<RamWord> ram;
};

struct VectorTest {
    std::string name;
    ProcessorState initial;
    ProcessorState final;
    uint32_t cycles = 0;
    bool address_error = false;
};

// Little-endian reader over a loaded file; any overrun marks it failed.
class Reader {
  public:
    explicit Reader(const std::vector<uint8_t>& bytes) : bytes_(bytes) {}
    uint32_t u32()
    {
        if (!need(4))
            return 0;
        // Each byte is widened before shifting, since a byte of 0x80 or more shifted by 24 would
        // not fit a signed int. The bytes 71 5D 3F 1A give 0x1A3F5D71.
        uint32_t v = uint32_t(bytes_[pos_]) | uint32_t(bytes_[pos_ + 1]) << 8 |
                     uint32_t(bytes_[pos_ + 2]) << 16 | uint32_t(bytes_[pos_ + 3]) << 24;
        pos_ += 4;
        return v;
    }
    uint16_t u16()
    {
        if (!need(2))
            return 0;
        uint16_t v = uint16_t(bytes_[pos_] | bytes_[pos_ + 1] << 8);
        pos_ += 2;
        return v;
    }
    uint8_t u8() { return need(1) ? bytes_[pos_++] : 0; }
    std::string text(uint32_t length)
    {
        if (!need(length))
            return {};
        std::string s(reinterpret_cast<const char*>(bytes_.data() + pos_), length);
        pos_ += length;
        return s;
    }
    size_t position() const { return pos_; }
    // Does no bounds check and leaves failed() as it was; a position past the end is noticed by
    // the next read.
    void seek(size_t pos) { pos_ = pos; }
    bool failed() const { return failed_; }

  private:
    // Checks before any byte is touched and leaves the position alone on failure. The failed flag
    // is never reset, so callers can read a run of fields, getting zeros past the end, and test
    // failed() once.
    bool need(size_t n)
    {
        if (pos_ + n > bytes_.size()) {
            failed_ = true;
            return false;
        }
        return true;
    }
    // Held by reference, so the byte vector must outlive the reader.
    const std::vector<uint8_t>& bytes_;
    size_t pos_ = 0;
    bool failed_ = false;
};

// Reads one state block, whose size counts from its own first byte. The fields take 96 bytes plus
// 6 per RAM word, so a block at offset 200 with one word and no padding has size 102 and the next
// block starts at 302.
bool read_state(Reader& in, ProcessorState& state)
{
    size_t start = in.position();
    uint32_t size = in.u32();
    if (in.u32() != STATE_MAGIC)
        return false;
    for (uint32_t& reg : state.regs)
        reg = in.u32();
    state.prefetch[0] = uint16_t(in.u32());
    state.prefetch[1] = uint16_t(in.u32());
    uint32_t count = in.u32();
    state.ram.clear();
    // The failure test ends the loop early when a damaged count runs past the end of the data.
    for (uint32_t i = 0; i < count && !in.failed(); i++) {
        RamWord word;
        word.address = in.u32();
        word.value = in.u16();
        state.ram.push_back(word);
    }
    in.seek(start + size);
    return !in.failed();
}

bool read_test(Reader& in, VectorTest& test)
{
    size_t start = in.position();
    uint32_t size = in.u32();
    if (in.u32() != TEST_MAGIC)
        return false;
    // The name is a nested block with its own size, so the seek after reading the text skips any
    // padding behind it.
    size_t name_start = in.position();
    uint32_t name_size = in.u32();
    if (in.u32() != NAME_MAGIC)
        return false;
    test.name = in.text(in.u32());
    in.seek(name_start + name_size);
    // The two states lie one after the other in the stream, and || evaluates left to right, so
    // this order must stay.
    if (!read_state(in, test.initial) || !read_state(in, test.final))
        return false;
    size_t bus_start = in.position();
    uint32_t bus_size = in.u32();
    if (in.u32() != BUS_MAGIC)
        return false;
    test.cycles = in.u32();
    uint32_t transactions = in.u32();
    // The records are reused from file to file, so a flag left by an earlier file has to be
    // cleared.
    test.address_error = false;
    for (uint32_t i = 0; i < transactions && !in.failed(); i++) {
        uint8_t kind = in.u8();
        in.u32(); // cycles of the transaction
        // Kind 0 carries no further fields: such an entry is 5 bytes long, the others 25. Reading
        // the five extra fields here would put the following entries out of step.
        if (kind == 0)
            continue;
        for (int field = 0; field < 5; field++)
            in.u32();
        if (kind == BUS_READ_ADDRESS_ERROR || kind == BUS_WRITE_ADDRESS_ERROR)
            test.address_error = true;
    }
    in.seek(bus_start + bus_size);
    in.seek(start + size);
    return !in.failed();
}

bool load_vector_file(const std::filesystem::path& path, std::vector<VectorTest>& tests)
{
    std::ifstream file(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    Reader in(bytes);
    // A file that cannot be opened yields no bytes, so the magic reads as 0 and is rejected here
    // too.
    if (in.u32() != FILE_MAGIC)
        return false;
    uint32_t count = in.u32();
    tests.resize(count);
    for (VectorTest& test : tests) {
        if (!read_test(in, test))
            return false;
    }
    return true;
}

void load_state(const ProcessorState& state)
{
    for (const RamWord& word : state.ram)
        mem_put_word(word.address, word.value);
    uint32_t pc = state.regs[STATE_PC];
    // Written after the RAM list, so the prefetch words win where both name the same address.
    mem_put_word(pc - 4, state.prefetch[0]);
    mem_put_word(pc - 2, state.prefetch[1]);

    // A 68000 reset loads SSP and PC and changes SR, so it has to come before the registers are
    // set.
    m68k_pulse_reset();
    m68k_set_reg(M68K_REG_SR, state.regs[STATE_SR]);
    m68k_set_reg(M68K_REG_USP, state.regs[STATE_USP]);
    m68k_set_reg(M68K_REG_SSP, state.regs[STATE_SSP]);
    // Covers D0-D7 and A0-A6, and relies on those core register numbers being consecutive. A7 is
    // left out because USP and SSP stand for it.
    for (int i = 0; i < 15; i++)
        m68k_set_reg(M68kRegister(M68K_REG_D0 + i), state.regs[i]);
    // With a recorded PC of 0x1004, the opcode sits at 0x1000, the next word at 0x1002, and the
    // core starts at 0x1000.
    m68k_set_reg(M68K_REG_PC, pc - 4);
}

// Clears what a test touched so that the next one starts from zeroed RAM.
void clear_state_memory(const VectorTest& test)
{
    // Both states are walked because an address may be listed only in the final one, and the two
    // PCs usually differ.
    for (const ProcessorState* state : {&test.initial, &test.final}) {
        for (const RamWord& word : state->ram)
            mem_put_word(word.address, 0);
        mem_put_word(state->regs[STATE_PC] - 4, 0);
        mem_put_word(state->regs[STATE_PC] - 2, 0);
    }
}

uint32_t core_state_register(int index)
{
    switch (index) {
    case STATE_USP:
        return m68k_get_reg(M68K_REG_USP);
    case STATE_SSP:
        return m68k_get_reg(M68K_REG_SSP);
    case STATE_SR:
        return m68k_get_reg(M68K_REG_SR);
    // Undoes the offset applied by load_state: a core standing at 0x1002 is reported as 0x1006.
    case STATE_PC:
        // The recorded PC is where the next prefetch reads: 4 bytes past the
        // next instruction, except after STOP, which prefetches nothing.
        return m68k_get_reg(M68K_REG_PC) + (m68k_is_stopped() ? 0 : 4);
    default:
        return m68k_get_reg(M68kRegister(M68K_REG_D0 + index));
    }
}

// Compares the core with the expected final state; prints differences when verbose.
bool state_matches(const VectorTest& test, bool verbose)
{
    // The comparison carries on after a mismatch so that a verbose run lists all differences.
    bool matches = true;
    for (int i = 0; i < STATE_REGISTER_COUNT; i++) {
        uint32_t expected = test.final.regs[i];
        uint32_t actual = core_state_register(i);
        if (expected != actual) {
            matches = false;
            if (verbose)
                std::printf("    %-3s expected %08x got %08x (initial %08x)\n", STATE_REGISTER_NAMES[i],
                            expected, actual, test.initial.regs[i]);
        }
    }
    // Only addresses listed in the final state are checked; the final prefetch words are not
    // compared.
    for (const RamWord& word : test.final.ram) {
        uint32_t actual = mem_get_word(word.address);
        if (actual != word.value) {
            matches = false;
            if (verbose)
                std::printf("    RAM %06x expected %04x got %04x\n", word.address, word.value, actual);
        }
    }
    return matches;
}

// Tests that ran are counted twice, once by state and once by cycles, so passed + failed equals
// cycles_agree + cycles_differ. Skipped tests enter neither pair.
struct FileResult {
    int passed = 0;
    int failed = 0;
    int skipped = 0;
    int cycles_agree = 0;
    int cycles_differ = 0;
};

FileResult run_file(const std::vector<VectorTest>& tests, bool verbose)
{
    FileResult result;
    for (const VectorTest& test : tests) {
        if (test.address_error) {
            result.skipped++;
            continue;
        }
        load_state(test.initial);
        // The smallest budget, meant to run a single instruction; the returned count is held
        // against the recorded cycles.
        int cycles = m68k_execute(1);
        // A silent first pass gives the verdict needed for the heading line; the verbose pass
        // below then prints the details. Both must run before the memory is cleared.
        bool state_ok = state_matches(test, false);
        bool cycles_ok = uint32_t(cycles) == test.cycles;
        state_ok ? result.passed++ : result.failed++;
        cycles_ok ? result.cycles_agree++ : result.cycles_differ++;
        if (verbose && (!state_ok || !cycles_ok)) {
            std::printf("  %s:%s%s\n", test.name.c_str(), state_ok ? "" : " state differs",
                        cycles_ok ? "" : " cycles differ");
            if (!cycles_ok)
                std::printf("    cycles expected %u got %d\n", test.cycles, cycles);
            state_matches(test, true);
        }
        clear_state_memory(test);
    }
    return result;
}

// Empty items are dropped: "ADD,,SUB," gives ADD and SUB. For the last item comma becomes the list
// size, so start passes it and the loop ends.
std::set<std::string> split_names(const std::string& list)
{
    std::set<std::string> names;
    size_t start = 0;
    while (start <= list.size()) {
        size_t comma = list.find(',', start);
        if (comma == std::string::npos)
            comma = list.size();
        if (comma > start)
            names.insert(list.substr(start, comma - start));
        start = comma + 1;
    }
    return names;
}

// "ADD.b.json.bin" -> "ADD"
std::string instruction_name(const std::filesystem::path& path)
{
    std::string name = path.filename().string();
    // Without a dot the whole name is kept. Files such as ADD.b and ADD.w share one name, so
    // listing ADD excuses both.
    return name.substr(0, name.find('.'));
}

int usage()
{
    std::fprintf(stderr, "usage: cpu_conformance [--verbose] [--require-all-except NAME,...] PATH\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    bool verbose = false;
    bool have_exceptions = false;
    std::set<std::string> allowed_to_fail;
    std::filesystem::path target;
    for (int i = 1; i < argc; i++) {
        std::string arg = argv[i];
        if (arg == "--verbose") {
            verbose = true;
        } else if (arg == "--require-all-except" && i + 1 < argc) {
            have_exceptions = true;
            // A repeated option replaces the earlier list rather than adding to it.
            allowed_to_fail = split_names(argv[++i]);
        } else if (!arg.empty() && arg[0] != '-' && target.empty()) {
            target = arg;
        } else {
            return usage();
        }
    }
    if (target.empty())
        return usage();

    std::vector<std::filesystem::path> files;
    std::error_code error;
    // The error-code overloads do not throw for a bad path. A missing path counts as a file here
    // and is reported when loading fails.
    if (std::filesystem::is_directory(target, error)) {
        for (const auto& entry : std::filesystem::directory_iterator(target, error)) {
            std::string name = entry.path().filename().string();
            // The length test keeps size() - 9 from wrapping below zero, and leaves out a file
            // named just ".json.bin".
            if (name.size() > 9 && name.compare(name.size() - 9, 9, ".json.bin") == 0)
                files.push_back(entry.path());
        }
        // Directory order is unspecified; sorting keeps reports comparable between runs.
        std::sort(files.begin(), files.end());
    } else {
        files.push_back(target);
    }
    if (files.empty()) {
        std::fprintf(stderr, "cpu_conformance: no vector files in %s\n", target.string().c_str());
        return 1;
    }

    mem_init();
    m68k_init();
    m68k_set_cpu_type_68000();

    FileResult total;
    bool required_files_pass = true;
    std::vector<VectorTest> tests;
    for (const auto& path : files) {
        // An unreadable file ends the run at once, even if its name is on the exception list.
        if (!load_vector_file(path, tests)) {
            std::fprintf(stderr, "cpu_conformance: cannot read %s\n", path.string().c_str());
            return 1;
        }
        FileResult result = run_file(tests, verbose);
        std::printf("%-24s %5d passed, %4d failed, %4d skipped; cycles %5d agree, %4d differ\n",
                    path.filename().string().c_str(), result.passed, result.failed, result.skipped,
                    result.cycles_agree, result.cycles_differ);
        total.passed += result.passed;
        total.failed += result.failed;
        total.skipped += result.skipped;
        total.cycles_agree += result.cycles_agree;
        total.cycles_differ += result.cycles_differ;
        // Failures in excused files still count in the totals; they only leave this flag
        // untouched.
        if (result.failed && !allowed_to_fail.count(instruction_name(path)))
            required_files_pass = false;
    }
    std::printf("cycles: %d agree, %d differ\n", total.cycles_agree, total.cycles_differ);
    std::printf("%d passed, %d failed\n", total.passed, total.failed);
    if (have_exceptions)
        return required_files_pass ? 0 : 1;
    return total.failed == 0 ? 0 : 1;
}
