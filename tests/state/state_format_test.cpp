/*
 * Checks the byte format of machine states through the writer, the reader and the checksum,
 * without a machine. A writer appends named sections to one byte vector; a reader opens a section
 * by name and takes the values out in the order they went in. When something does not fit, the
 * reader sets `failed`, which the tests look at after the values.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "machine/state.h"

namespace {

TEST(StateFormat, ValuesReadBackAsWritten)
{
    StateWriter writer;
    writer.begin_section("TEST");
    writer.u8(0xAB);
    writer.u16(0xBEEF);
    writer.u32(0xDEADBEEF);
    writer.u64(0x0123456789ABCDEFull);
    writer.i32(-5);
    writer.real(-0.1);
    writer.real(std::nan(""));
    writer.text("abc", 8);
    const uint32_t words[3] = {1, 0x80000000, 0xFFFFFFFF};
    writer.words(words, 3);
    writer.end_section();

    StateReader reader(writer.bytes.data(), writer.bytes.size());
    ASSERT_TRUE(reader.open_section("TEST"));
    EXPECT_EQ(reader.u8(), 0xABu);
    EXPECT_EQ(reader.u16(), 0xBEEFu);
    EXPECT_EQ(reader.u32(), 0xDEADBEEFu);
    EXPECT_EQ(reader.u64(), 0x0123456789ABCDEFull);
    EXPECT_EQ(reader.i32(), -5);
    // Compared exactly, since a real must come back unrounded. NaN equals nothing, not even
    // itself, so the next one needs isnan.
    EXPECT_EQ(reader.real(), -0.1);
    EXPECT_TRUE(std::isnan(reader.real()));
    char text[8];
    reader.text(text, sizeof text);
    EXPECT_STREQ(text, "abc");
    uint32_t read_words[3];
    reader.words(read_words, 3);
    EXPECT_EQ(std::memcmp(read_words, words, sizeof words), 0);
    EXPECT_FALSE(reader.failed);
    // Reaching the section's end exactly shows that writer and reader agree on the total width of
    // the values.
    EXPECT_EQ(reader.position, reader.end);
}

TEST(StateFormat, NumbersAreLittleEndianWhateverTheHost)
{
    StateWriter writer;
    writer.u32(0x11223344);
    EXPECT_EQ(writer.bytes, (std::vector<uint8_t>{0x44, 0x33, 0x22, 0x11}));
}

TEST(StateFormat, TextFieldsHideStaleBytesAndAreAlwaysTerminated)
{
    char stale[8] = {'a', 'b', '\0', 'x', 'y', 'z', 'w', 'v'};
    StateWriter writer;
    writer.begin_section("TEXT");
    writer.text(stale, sizeof stale);
    writer.block("12345678", 8); // a field of a damaged state, without terminator
    writer.end_section();
    EXPECT_EQ(std::memcmp(writer.bytes.data() + STATE_SECTION_HEADER_BYTES, "ab\0\0\0\0\0\0", 8), 0);

    StateReader reader(writer.bytes.data(), writer.bytes.size());
    ASSERT_TRUE(reader.open_section("TEXT"));
    char text[8];
    reader.text(text, sizeof text);
    // The first read took the "ab" field; this one uses up all eight digits but gives the last
    // place to the terminator.
    reader.text(text, sizeof text);
    EXPECT_STREQ(text, "1234567");
}

TEST(StateFormat, UnknownSectionsAreSkippedAndMissingOnesFail)
{
    StateWriter writer;
    writer.begin_section("NEW!");
    writer.u32(7);
    writer.end_section();
    writer.begin_section("KNOW");
    writer.u32(42);
    writer.end_section();

    StateReader reader(writer.bytes.data(), writer.bytes.size());
    ASSERT_TRUE(reader.open_section("KNOW"));
    EXPECT_EQ(reader.u32(), 42u);
    EXPECT_FALSE(reader.failed);
    // A missing section sets `failed`, which skipping "NEW!" did not.
    EXPECT_FALSE(reader.open_section("GONE"));
    EXPECT_TRUE(reader.failed);
    EXPECT_STREQ(reader.problem, "a part of the machine is missing");
}

TEST(StateFormat, ReadsStopAtTheEndOfTheirSection)
{
    StateWriter writer;
    writer.begin_section("FRST");
    writer.u16(0x1234);
    writer.end_section();
    writer.begin_section("SCND");
    writer.u32(0xFFFFFFFF);
    writer.end_section();

    StateReader reader(writer.bytes.data(), writer.bytes.size());
    ASSERT_TRUE(reader.open_section("FRST"));
    // FRST holds only the bytes 34 12. A four-byte read that ran on would mix in the header after
    // them, so the result is 0 instead.
    EXPECT_EQ(reader.u32(), 0u); // never the next section's bytes
    EXPECT_TRUE(reader.failed);
    EXPECT_STREQ(reader.problem, "a part of the machine is cut short");
}

TEST(StateFormat, SectionLengthsPastTheEndAreNotFollowed)
{
    StateWriter writer;
    writer.begin_section("LONG");
    writer.u32(1);
    writer.end_section();
    // The low byte of the length goes from 4 to 255 while only four bytes follow.
    writer.bytes[4] = 0xFF; // the length now claims far more than there is
    StateReader reader(writer.bytes.data(), writer.bytes.size());
    EXPECT_FALSE(reader.open_section("LONG"));
    EXPECT_TRUE(reader.failed);
}

TEST(StateFormat, CountsAboveTheirTableFail)
{
    StateWriter writer;
    writer.begin_section("CNTS");
    writer.u32(16);
    writer.u32(17);
    writer.end_section();
    StateReader reader(writer.bytes.data(), writer.bytes.size());
    ASSERT_TRUE(reader.open_section("CNTS"));
    EXPECT_EQ(reader.count(16), 16u);
    EXPECT_FALSE(reader.failed);
    // The limit itself is allowed, one more is not; the count then reads as 0, so a loop over it
    // would do nothing.
    EXPECT_EQ(reader.count(16), 0u);
    EXPECT_TRUE(reader.failed);
}

TEST(StateFormat, ChecksumSeesEveryByte)
{
    std::vector<uint8_t> bytes(1000, 0);
    uint64_t base = state_checksum(bytes.data(), bytes.size());
    // Both ends, the two sides of an eight-byte edge and a byte in the middle; each flip is undone
    // before the next.
    for (size_t at : {size_t(0), size_t(7), size_t(8), size_t(500), size_t(999)}) {
        bytes[at] ^= 1;
        EXPECT_NE(state_checksum(bytes.data(), bytes.size()), base) << at;
        bytes[at] ^= 1;
    }
    // All bytes are zero again here, so the two sums can differ by length alone.
    EXPECT_NE(state_checksum(bytes.data(), 999), base); // the length counts too
}

} // namespace
