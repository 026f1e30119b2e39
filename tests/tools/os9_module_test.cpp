// os9_module completes modules that the kernel loads as OS-9 would: header
// parity, the module CRC constant, even offsets for modules in one file, and
// the initialised data and references tables read at process start.

#include "kernel/module_format.h"
#include "tests/tools/tool_run.h"

#include <string>
#include <vector>

namespace {

// A body as the assembler leaves it: the 0x48-byte header hole, then code.
std::vector<uint8_t> make_body(size_t code_bytes, uint8_t seed)
{
    std::vector<uint8_t> body(MODULE_PROGRAM_HEADER_SIZE + code_bytes, 0);
    for (size_t i = MODULE_PROGRAM_HEADER_SIZE; i < body.size(); ++i) {
        body[i] = static_cast<uint8_t>(seed + i);
    }
    return body;
}

std::string module_name(const std::vector<uint8_t>& file, size_t module_start)
{
    return reinterpret_cast<const char*>(
        &file[module_start + be32(&file[module_start + MODULE_OFFSET_NAME])]);
}

// The checks a careful loader makes of the module at `start` of `file`.
void expect_valid_module(const std::vector<uint8_t>& file, size_t start)
{
    ASSERT_LE(start + MODULE_MIN_SIZE, file.size());
    const uint8_t* module = &file[start];
    EXPECT_EQ(be16(module), MODULE_SYNC);
    uint32_t size = be32(module + MODULE_OFFSET_SIZE);
    ASSERT_LE(start + size, file.size());
    uint16_t parity = 0;
    for (uint32_t offset = 0; offset < 0x30; offset += 2) {
        parity ^= be16(module + offset); // the parity word makes the 24 words' sum all ones
    }
    EXPECT_EQ(parity, 0xFFFF);
    EXPECT_EQ(module_crc_bytes(MODULE_CRC_INITIAL, module, size), MODULE_CRC_GOOD);
}

class Os9Module : public ToolTest {
  protected:
    std::filesystem::path body_file(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        write_bytes(dir / name, bytes);
        return dir / name;
    }

    // Runs os9_module -o out with `arguments`; the output is read into `file`.
    int build(const std::string& arguments)
    {
        int code = run("os9_module", "-o " + (dir / "out").string() + " " + arguments);
        file = read_bytes(dir / "out");
        return code;
    }

    std::vector<uint8_t> file;
};

TEST(ModuleFormat, CrcOfZeroBytesIsTheAccumulatorsLow24Bits)
{
    EXPECT_EQ(module_crc_bytes(0xFF123456, nullptr, 0), 0x123456u);
    const uint8_t byte = 0x80;
    // 0x80 << 16 shifted out of 24 bits once: the polynomial, then seven shifts.
    uint32_t expected = 0x800063;
    for (int shift = 0; shift < 7; ++shift) {
        expected <<= 1;
        if (expected & 0x1000000) {
            expected ^= 0x800063;
        }
    }
    EXPECT_EQ(module_crc_bytes(0, &byte, 1), expected & 0xFFFFFF);
}

// The byte-at-a-time step agrees with the CRC's definition, a bit at a time,
// for every byte and accumulators with any bits set, garbage above 24 too.
TEST(ModuleFormat, CrcStepAgreesWithTheBitwiseDefinition)
{
    auto by_bits = [](uint32_t accumulator, uint8_t byte) {
        accumulator ^= uint32_t(byte) << 16;
        for (int bit = 0; bit < 8; ++bit) {
            accumulator <<= 1;
            if (accumulator & 0x1000000)
                accumulator ^= 0x800063;
        }
        return accumulator & 0xFFFFFF;
    };
    for (uint32_t accumulator : {0x000000u, 0xFFFFFFu, 0x123456u, 0x800001u, 0xFF00FF00u, 0x5A5A5Au})
        for (uint32_t byte = 0; byte < 256; ++byte)
            ASSERT_EQ(module_crc_byte(accumulator, uint8_t(byte)), by_bits(accumulator, uint8_t(byte)))
                << std::hex << accumulator << " " << byte;
}

TEST_F(Os9Module, CompletesTheHeaderParityNameAndCrc)
{
    auto body = body_file("body", make_body(0x21, 1));
    ASSERT_EQ(build("--name cdi_test --data 0x1000 --stack 0x800 --attr 0xA0 --rev 3 " + body.string()), 0)
        << errors;
    expect_valid_module(file, 0);
    EXPECT_EQ(be32(&file[MODULE_OFFSET_SIZE]), file.size());
    EXPECT_EQ(module_name(file, 0), "cdi_test");
    EXPECT_EQ(file[MODULE_OFFSET_TYPE], MODULE_TYPE_PROGRAM);
    EXPECT_EQ(file[MODULE_OFFSET_LANGUAGE], MODULE_LANGUAGE_OBJECT);
    EXPECT_EQ(file[MODULE_OFFSET_ATTRIBUTES], 0xA0);
    EXPECT_EQ(file[MODULE_OFFSET_REVISION], 3);
    EXPECT_EQ(be32(&file[MODULE_OFFSET_EXEC]), MODULE_PROGRAM_HEADER_SIZE); // code right after the header
    EXPECT_EQ(be32(&file[MODULE_OFFSET_DATA_SIZE]), 0x1000u);
    EXPECT_EQ(be32(&file[MODULE_OFFSET_STACK_SIZE]), 0x800u);
    // The body's bytes stay where the assembler put them.
    std::vector<uint8_t> original = read_bytes(body);
    EXPECT_TRUE(std::equal(original.begin() + MODULE_PROGRAM_HEADER_SIZE, original.end(),
                           file.begin() + MODULE_PROGRAM_HEADER_SIZE));
}

TEST_F(Os9Module, KeepsHeaderFieldsTheSourceSetUnlessAnOptionGivesThem)
{
    std::vector<uint8_t> bytes = make_body(0x40, 2);
    const uint8_t preset[] = {0, 0, 0,    0x56, 0, 0, 0,    0,
                              0, 0, 0x02, 0,    0, 0, 0x03, 0}; // exec, exception, data, stack
    std::copy(std::begin(preset), std::end(preset), bytes.begin() + MODULE_OFFSET_EXEC);
    bytes[5] = 0x77; // junk in the tool's part of the hole is overwritten
    ASSERT_EQ(build("--name m --stack 0x100 " + body_file("body", bytes).string()), 0) << errors;
    expect_valid_module(file, 0);
    EXPECT_EQ(be32(&file[MODULE_OFFSET_EXEC]), 0x56u);
    EXPECT_EQ(be32(&file[MODULE_OFFSET_DATA_SIZE]), 0x200u);
    EXPECT_EQ(be32(&file[MODULE_OFFSET_STACK_SIZE]), 0x100u);
    EXPECT_EQ(be32(&file[MODULE_OFFSET_SIZE]), file.size());
}

TEST_F(Os9Module, AppendsInitialisedDataAndReferenceTables)
{
    write_text(dir / "init.bin", "hello");
    ASSERT_EQ(build("--name m --data 0x20000 --init-data " + (dir / "init.bin").string() +
                    " --init-data-at 8 --code-refs 4,0x10004,12 --data-refs 0x20 " +
                    body_file("body", make_body(3, 3)).string()),
              0)
        << errors;
    expect_valid_module(file, 0);
    const uint8_t* record = &file[be32(&file[MODULE_OFFSET_INIT_DATA])];
    EXPECT_EQ(be32(record), 8u);     // destination offset in the data area
    EXPECT_EQ(be32(record + 4), 5u); // byte count
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(record + 8), 5), "hello");

    // Two lists of groups (high part, count, low parts), each ended by two zero words.
    uint32_t at = be32(&file[MODULE_OFFSET_INIT_REFS]);
    EXPECT_EQ(at % 2, 0u);
    std::vector<uint32_t> lists[2];
    for (auto& list : lists) {
        for (;;) {
            uint16_t high = be16(&file[at]);
            uint16_t count = be16(&file[at + 2]);
            at += 4;
            if (high == 0 && count == 0) {
                break;
            }
            for (uint16_t i = 0; i < count; ++i, at += 2) {
                list.push_back(static_cast<uint32_t>(high) << 16 | be16(&file[at]));
            }
        }
    }
    EXPECT_EQ(lists[0], (std::vector<uint32_t>{4, 12, 0x10004}));
    EXPECT_EQ(lists[1], (std::vector<uint32_t>{0x20}));
    EXPECT_LE(at + MODULE_CRC_BYTES, file.size());
}

TEST_F(Os9Module, ConcatenatesModulesAtEvenOffsets)
{
    // Odd sizes: a 3-character name after an even body, CRC last.
    ASSERT_EQ(build("--name one " + body_file("a", make_body(2, 4)).string() + " --name two --type 4 " +
                    body_file("b", make_body(7, 5)).string() + " --name three " +
                    body_file("c", make_body(1, 6)).string()),
              0)
        << errors;
    // Walk the file as module loading does.
    std::vector<std::string> names;
    size_t offset = 0;
    while (offset + MODULE_MIN_SIZE <= file.size()) {
        SCOPED_TRACE(offset);
        EXPECT_EQ(offset % 2, 0u);
        expect_valid_module(file, offset);
        names.push_back(module_name(file, offset));
        uint32_t size = be32(&file[offset + MODULE_OFFSET_SIZE]);
        offset += size + (size & 1);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"one", "two", "three"}));
    EXPECT_EQ(file[be32(&file[0] + MODULE_OFFSET_SIZE) + 1 + MODULE_OFFSET_TYPE], MODULE_TYPE_DATA);
    EXPECT_EQ(be32(&file[MODULE_OFFSET_SIZE]) % 2, 1u); // the first module's size is odd
}

TEST_F(Os9Module, RefusesShortBodiesMissingNamesAndBadOptions)
{
    auto good = body_file("good", make_body(4, 7)).string();
    auto short_body = body_file("short", std::vector<uint8_t>(0x47, 0)).string();
    const struct {
        std::string arguments;
        int exit_code;
        std::string message;
    } cases[] = {
        {"--name m " + short_body, 1, "shorter than the 0x48-byte module header"},
        {good, 1, "no --name given"},
        {"--name m " + (dir / "absent").string(), 1, "cannot read"},
        {"--name m --data lots " + good, 2, "bad option --data lots"},
        {"--name m --colour red " + good, 2, "bad option --colour"},
        {"--name m", 2, "at least one body"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        EXPECT_EQ(build(c.arguments), c.exit_code);
        EXPECT_NE(errors.find(c.message), std::string::npos) << errors;
        EXPECT_FALSE(std::filesystem::exists(dir / "out"));
    }
}

TEST(GuestModules, SampleLauncherIsAValidProgramModule)
{
    std::vector<uint8_t> module = read_bytes(std::string(VANTREL_BINARY_DIR) + "/guest/cdi_launcher");
    ASSERT_GE(module.size(), MODULE_PROGRAM_HEADER_SIZE);
    expect_valid_module(module, 0);
    EXPECT_EQ(module_name(module, 0), "cdi_launcher");
    EXPECT_EQ(be32(&module[MODULE_OFFSET_DATA_SIZE]), 0x100u);
    EXPECT_EQ(be32(&module[MODULE_OFFSET_STACK_SIZE]), 0x400u);
    // The entry point is the first instruction after the header: LEA to the file name.
    uint32_t entry = be32(&module[MODULE_OFFSET_EXEC]);
    EXPECT_EQ(entry, MODULE_PROGRAM_HEADER_SIZE);
    EXPECT_EQ(be16(&module[entry]), 0x41FA);
}

} // namespace
