// cdi_author writes images that the disc reader and outside CD tools accept.
// The sector checks here are written from the CD-ROM XA sector format, not
// from the tool: a bitwise EDC and Reed-Solomon syndromes for the ECC.

#include "tests/tools/tool_run.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// Builds manifests, runs the authoring tool on them and takes the resulting image apart again with
// arithmetic and offsets of its own. Sector checks work on one raw sector at a time, while file
// checks follow the chain from the label in sector 16 to the path table, the root directory and a
// file's first sector. The fixture's `author` runs the tool and loads the image that the other
// helpers then read. Those helpers do no bounds checks, so a test asserts the exit code or the
// image's presence before it looks inside.
constexpr size_t SECTOR = 2352;

// `lbn` is the first sector of the file and `size` its length in bytes. Real-time files count 2048
// bytes per sector even for Form 2 sectors, so their size is not the payload length.
struct DirectoryEntry {
    std::string name;
    uint32_t lbn;
    uint32_t size;
};

// A CRC-32 with the low bit first, starting from zero and without a final inversion, so a run of
// zero bytes gives 0. Working bit by bit, it needs no table that could share an error with the
// tool.
uint32_t bitwise_edc(const uint8_t* bytes, size_t count)
{
    uint32_t edc = 0;
    for (size_t i = 0; i < count; ++i) {
        edc ^= bytes[i];
        for (int bit = 0; bit < 8; ++bit) {
            edc = (edc >> 1) ^ ((edc & 1) ? 0xD8018001u : 0);
        }
    }
    return edc;
}

// Multiplies by alpha = 2 in GF(256). When the top bit is set, the shift leaves the byte and 0x1D
// folds it back: 0x80 becomes 0x100 ^ 0x1D = 0x11D, which the cast cuts to 0x1D.
uint8_t gf_times_alpha(uint8_t value)
{
    return static_cast<uint8_t>((value << 1) ^ ((value & 0x80) ? 0x1D : 0));
}

// True when the symbols of one byte plane at these word indices (of the 1170
// words from byte 12 on) form a code word: their sum, and their sum weighted
// by alpha^(n-1) ... alpha^0, are both zero.
bool is_code_word(const uint8_t* base, int plane, const std::vector<int>& words)
{
    uint8_t sum = 0;
    uint8_t weighted = 0;
    for (int word : words) {
        // The two planes are the even and the odd bytes of the 16-bit words, each protected on its
        // own.
        uint8_t symbol = base[2 * word + plane];
        sum ^= symbol;
        // The earlier sum is multiplied before the new symbol joins, so the last word has weight
        // 1. Three symbols a, b, c give a * alpha^2 ^ b * alpha ^ c, which makes the order of
        // `words` matter.
        weighted = static_cast<uint8_t>(gf_times_alpha(weighted) ^ symbol); // Horner
    }
    // A single wrong symbol leaves its error pattern in `sum`, so one damaged byte is enough to
    // fail.
    return sum == 0 && weighted == 0;
}

// P: 43 columns of 24 words and 2 parity words; Q: 26 diagonals of 43 words
// (P parity included) and 2 parity words.
bool ecc_is_valid(const uint8_t* sector)
{
    // The header has to be zeroed for the calculation, so it works on a copy and leaves the
    // caller's sector as it was.
    uint8_t copy[SECTOR];
    memcpy(copy, sector, SECTOR);
    memset(copy + 12, 0, 4); // Mode 2: the address does not take part
    for (int plane = 0; plane < 2; ++plane) {
        for (int column = 0; column < 43; ++column) {
            std::vector<int> words;
            for (int row = 0; row < 26; ++row) {
                // Rows 24 and 25 are the P parity, words 1032 to 1117, so each column already ends
                // with its two parity words.
                words.push_back(43 * row + column);
            }
            if (!is_code_word(copy + 12, plane, words)) {
                return false;
            }
        }
        for (int diagonal = 0; diagonal < 26; ++diagonal) {
            std::vector<int> words;
            for (int m = 0; m < 43; ++m) {
                // A step of 44 goes one row down and one column right, and the modulus wraps from
                // the bottom row to the top. Diagonal 25 starts at word 1075 (row 25, column 0)
                // and goes on at 1119 % 1118 = 1 (row 0, column 1).
                words.push_back((44 * m + 43 * diagonal) % 1118);
            }
            // The Q parity lies behind the 1118 words the diagonals cross: 26 first parity words,
            // then 26 second ones. They must be added last and in this order to get the weights
            // alpha and 1.
            words.push_back(1118 + diagonal);
            words.push_back(1144 + diagonal);
            if (!is_code_word(copy + 12, plane, words)) {
                return false;
            }
        }
    }
    return true;
}

// Two decimal digits in one byte, 74 becoming 0x74. The value must be below 100.
uint8_t bcd(uint32_t value)
{
    return static_cast<uint8_t>((value / 10) << 4 | (value % 10));
}

// Everything a reader and a drive check of one raw sector; empty when valid.
std::string sector_problem(const uint8_t* sector, uint32_t lbn)
{
    static const uint8_t sync[12] = {0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0};
    if (memcmp(sector, sync, 12) != 0) {
        return "sync";
    }
    // Addresses on the disc start two seconds, or 150 frames, before LBN 0. LBN 16 is frame 166
    // and so carries the address 00:02:16.
    uint32_t frames = lbn + 150;
    if (sector[12] != bcd(frames / 4500) || sector[13] != bcd(frames / 75 % 60) ||
        sector[14] != bcd(frames % 75) || sector[15] != 2) {
        return "header";
    }
    // The four subheader bytes are stored twice in a row, and both copies must agree.
    if (memcmp(sector + 16, sector + 20, 4) != 0) {
        return "subheader copies";
    }
    bool form2 = sector[18] & 0x20;
    // The EDC follows the payload that starts at byte 24: 24 + 2048 = 2072 in Form 1 and 24 + 2324
    // = 2348 in Form 2.
    size_t edc_at = form2 ? 2348 : 2072;
    // The EDC covers the subheader and the payload but neither sync nor header, hence the start at
    // byte 16.
    uint32_t edc = bitwise_edc(sector + 16, edc_at - 16);
    uint32_t stored = sector[edc_at] | sector[edc_at + 1] << 8 | sector[edc_at + 2] << 16 |
                      static_cast<uint32_t>(sector[edc_at + 3]) << 24;
    if (edc != stored) {
        return "EDC";
    }
    // Form 2 gives the ECC's space to payload, so only Form 1 is checked. As the EDC comes first,
    // "ECC" means that subheader, data and EDC still agree.
    if (!form2 && !ecc_is_valid(sector)) {
        return "ECC";
    }
    return "";
}

// Skips 12 bytes of sync, 4 of header and 8 of subheader. The caller must keep `lbn` inside the
// image.
const uint8_t* payload(const std::vector<uint8_t>& image, uint32_t lbn)
{
    return image.data() + lbn * SECTOR + 24;
}

// Reads the root directory the way the player does: label, path table, first
// sector of the root directory, records until a zero length.
std::vector<DirectoryEntry> read_root_directory(const std::vector<uint8_t>& image, bool with_dots = false)
{
    // Byte 148 of the label holds the big-endian path table's sector. The table's first record is
    // the root, with its directory's LBN at byte 2.
    uint32_t path_table = be32(payload(image, 16) + 148);
    uint32_t root = be32(payload(image, path_table) + 2);
    const uint8_t* directory = payload(image, root);
    std::vector<DirectoryEntry> entries;
    // Each record's first byte is its length and so the step to the next. Only one sector is
    // walked, so a longer directory gives just its first part.
    for (size_t offset = 0; offset < 2048 && directory[offset] != 0; offset += directory[offset]) {
        const uint8_t* record = directory + offset;
        // The name length is taken as it stands, not checked against the record's length; a
        // crafted record can give a name that runs on into the bytes behind it.
        std::string name(reinterpret_cast<const char*>(record + 33), record[32]);
        // The names of "." and ".." are the single bytes 0 and 1, not dots.
        if (with_dots || !(name.size() == 1 && (name[0] == 0 || name[0] == 1))) {
            // Both numbers are stored little-endian first and big-endian after; offsets 6 and 14
            // are the big-endian halves.
            entries.push_back({name, be32(record + 6), be32(record + 14)});
        }
    }
    return entries;
}

// The first `size` bytes of a Form 1 file.
std::vector<uint8_t> file_bytes(const std::vector<uint8_t>& image, const DirectoryEntry& entry)
{
    std::vector<uint8_t> bytes;
    // Collects whole sectors and trims the surplus afterwards: 5000 bytes take three sectors, 6144
    // bytes, cut back to 5000. An empty file reads no sector.
    for (uint32_t i = 0; bytes.size() < entry.size; ++i) {
        const uint8_t* data = payload(image, entry.lbn + i);
        bytes.insert(bytes.end(), data, data + 2048);
    }
    bytes.resize(entry.size);
    return bytes;
}

// The same bytes that the manifest's `fill` statement writes, so tests can compare against it.
// Since 2048 is no multiple of 251, neighbouring sectors start differently (the second with 2048 %
// 251 = 40), which exposes swapped ones.
std::vector<uint8_t> fill_pattern(size_t size)
{
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<uint8_t>(i % 251);
    }
    return bytes;
}

class CdiAuthor : public ToolTest {
  protected:
    // Authors `manifest` (written as disc.manifest in the test folder); the
    // image is read into `image`. Returns the exit code.
    int author(const std::string& manifest, const std::string& options = "")
    {
        write_text(dir / "disc.manifest", manifest);
        int code = run("cdi_author",
                       options + " " + (dir / "disc.manifest").string() + " " + (dir / "disc.bin").string());
        // The image is loaded whatever the exit code, so the code must be checked before `image`
        // is used.
        image = read_bytes(dir / "disc.bin");
        return code;
    }

    // Raw 2352-byte sectors, replaced by every call of `author`; pointers into the earlier image
    // do not survive it.
    std::vector<uint8_t> image;
};

TEST_F(CdiAuthor, EverySectorIsAValidMode2SectorOfEitherForm)
{
    write_bytes(dir / "sound.raw", fill_pattern(6000));
    ASSERT_EQ(author("file module sound.raw\n"
                     "rtfile movie\n"
                     "  sectors 3 1 0 audio+form2+rt 1 sound.raw\n"
                     "  sector 1 1 data+rt+eor+eof 0 sound.raw 100\n"
                     "end\n"),
              0)
        << errors;
    ASSERT_EQ(image.size(), 300 * SECTOR); // padded to a 4-second track
    // Counting the Form 2 sectors proves that both branches of `sector_problem` were taken: three
    // come from the `sectors 3` line, the rest are Form 1.
    int form2_sectors = 0;
    for (uint32_t lbn = 0; lbn < image.size() / SECTOR; ++lbn) {
        const uint8_t* sector = image.data() + lbn * SECTOR;
        EXPECT_EQ(sector_problem(sector, lbn), "") << "LBN " << lbn;
        form2_sectors += (sector[18] & 0x20) ? 1 : 0;
    }
    EXPECT_EQ(form2_sectors, 3);

    // The checks themselves notice a damaged sector.
    uint32_t file_lbn = read_root_directory(image)[0].lbn;
    // A copy of the module's first sector, which is Form 1 and therefore has an ECC to damage.
    std::vector<uint8_t> damaged(image.begin() + file_lbn * SECTOR, image.begin() + (file_lbn + 1) * SECTOR);
    // Byte 2200 lies in the P parity, behind everything the EDC covers, so only the ECC check can
    // notice it.
    damaged[2200] ^= 1;
    EXPECT_EQ(sector_problem(damaged.data(), file_lbn), "ECC");
    // Byte 100 is file data under the EDC. The ECC is still damaged, but the EDC is tested first
    // and names the problem.
    damaged[100] ^= 1;
    EXPECT_EQ(sector_problem(damaged.data(), file_lbn), "EDC");
}

TEST_F(CdiAuthor, LabelAndPathTableLeadToTheRootDirectory)
{
    ASSERT_EQ(author("volume MYDISC\nfill a 10\n"), 0) << errors;
    const uint8_t* label = payload(image, 16);
    // The literal is split because a hex escape takes in every hex digit that follows: unsplit,
    // the C and D of "CD-I" would become part of the escape.
    EXPECT_EQ(0, memcmp(label,
                        "\x01"
                        "CD-I ",
                        6));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(label + 8), 32), "CD-RTOS" + std::string(25, ' '));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(label + 40), 6), "MYDISC");
    // The size counts the whole image, padding sectors included.
    EXPECT_EQ(be32(label + 84), image.size() / SECTOR); // volume space size
    EXPECT_EQ(be16(label + 130), 2048);                 // logical block size

    uint32_t path_table = be32(label + 148);
    const uint8_t* table = payload(image, path_table);
    // Eight fixed bytes, the root's one-byte name and one byte of padding make 10.
    EXPECT_EQ(be32(label + 136), 10u); // one record: the root
    EXPECT_EQ(table[0], 1);
    uint32_t root = be32(table + 2);
    std::vector<DirectoryEntry> records = read_root_directory(image, true);
    ASSERT_EQ(records.size(), 3u);
    for (int dot = 0; dot < 2; ++dot) { // "." and ".." name the root itself
        // Built from a count and a character, because a string made from a literal zero byte would
        // come out empty.
        EXPECT_EQ(records[dot].name, std::string(1, static_cast<char>(dot)));
        EXPECT_EQ(records[dot].lbn, root);
        EXPECT_EQ(records[dot].size, 2048u);
    }
    EXPECT_EQ(records[2].name, "a");
    EXPECT_GT(records[2].lbn, root);
}

TEST_F(CdiAuthor, RootDirectoryListsTheManifestFilesInOrder)
{
    std::filesystem::create_directories(dir / "built");
    write_text(dir / "built" / "module", "module bytes");
    write_text(dir / "beside.txt", "beside the manifest");
    std::string name31(31, 'n');
    std::string name40 = "x" + std::string(39, 'y');
    // The names are deliberately not in alphabetical order and one has a capital, so sorting or
    // changing case would show.
    ASSERT_EQ(author("file mod ${BUILT}/module\n"
                     "file Beside beside.txt\n"
                     "file searched module\n" // not beside the manifest: found through -I
                     "fill five 5000\n"
                     "fill empty 0\n"
                     "fill " +
                         name31 +
                         " 2048\n"
                         "fill " +
                         name40 + " 1\n",
                     "-D BUILT=" + (dir / "built").string() + " -I " + (dir / "built").string()),
              0)
        << errors;
    std::vector<DirectoryEntry> entries = read_root_directory(image);
    ASSERT_EQ(entries.size(), 7u);
    const struct {
        std::string name;
        std::vector<uint8_t> bytes;
    } expected[] = {{"mod", read_bytes(dir / "built" / "module")},
                    {"Beside", read_bytes(dir / "beside.txt")},
                    {"searched", read_bytes(dir / "built" / "module")},
                    {"five", fill_pattern(5000)},
                    {"empty", {}},
                    {name31, fill_pattern(2048)},
                    {name40, fill_pattern(1)}};
    // Starts from where the first file really is, so the test fixes the files' order and spacing
    // but not their absolute position.
    uint32_t next_lbn = entries[0].lbn;
    for (size_t i = 0; i < entries.size(); ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(entries[i].name, expected[i].name);
        EXPECT_EQ(entries[i].size, expected[i].bytes.size());
        EXPECT_EQ(entries[i].lbn, next_lbn); // files follow each other
        EXPECT_EQ(file_bytes(image, entries[i]), expected[i].bytes);
        // Rounds up to whole sectors: 5000 bytes give 7047 / 2048 = 3, and 0 bytes give 0, so the
        // file after `empty` has the same LBN as `empty` itself.
        next_lbn += (entries[i].size + 2047) / 2048;
    }
    // The 5000-byte file takes three sectors, the last one ending the file.
    EXPECT_EQ(image[(entries[3].lbn + 1) * SECTOR + 18], 0x08);
    // 0x89 is the data bit 0x08 with end of record 0x01 and end of file 0x80, which only the
    // file's last sector carries.
    EXPECT_EQ(image[(entries[3].lbn + 2) * SECTOR + 18], 0x89);
}

TEST_F(CdiAuthor, RealTimeSectorsCarryTheirOwnSubheadersAndPayloads)
{
    std::vector<uint8_t> source = fill_pattern(10000);
    for (size_t i = 0; i < source.size(); ++i) {
        source[i] = static_cast<uint8_t>(source[i] ^ (i >> 8)); // no repeat within a sector
    }
    write_bytes(dir / "stream.raw", source);
    ASSERT_EQ(author("rtfile movie\n"
                     "  sectors 2 3 0 audio+form2+rt 0x05 stream.raw 10\n"
                     "  sector 3 1 data+rt+trigger 0 stream.raw 9000\n" // runs past the end
                     "  sector 3 2 video+form2+rt+eor+eof 0x7F zero\n"
                     "end\n"
                     "rtfile sized 12345\n"
                     "  sector 0 0 0x20 0 zero\n"
                     "end\n"),
              0)
        << errors;
    std::vector<DirectoryEntry> entries = read_root_directory(image);
    ASSERT_EQ(entries.size(), 2u);
    // Three of these four sectors are Form 2, yet each counts as 2048 bytes.
    EXPECT_EQ(entries[0].size, 4 * 2048u);
    // A size given in the manifest is used as it is, although the file has just one sector.
    EXPECT_EQ(entries[1].size, 12345u);
    EXPECT_EQ(entries[1].lbn, entries[0].lbn + 4);

    // The subheader bytes are file, channel, submode and coding. Submode 0x64 is audio 0x04 + Form
    // 2 0x20 + real time 0x40; 0x58 is data 0x08 + trigger 0x10 + real time; 0xE3 is video 0x02 +
    // Form 2 + real time + both end bits.
    const struct {
        uint8_t subheader[4];
        size_t source_offset; // SIZE_MAX: zeros
    } expected[] = {{{3, 0, 0x64, 0x05}, 10},
                    {{3, 0, 0x64, 0x05}, 10 + 2324},
                    {{3, 1, 0x58, 0x00}, 9000},
                    {{3, 2, 0xE3, 0x7F}, SIZE_MAX}};
    for (uint32_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const uint8_t* sector = image.data() + (entries[0].lbn + i) * SECTOR;
        EXPECT_EQ(0, memcmp(sector + 16, expected[i].subheader, 4));
        size_t length = (sector[18] & 0x20) ? 2324 : 2048;
        for (size_t k = 0; k < length; ++k) {
            size_t at = expected[i].source_offset + k;
            // The marker is tested before the index, because SIZE_MAX + k wraps round to small,
            // valid-looking offsets. In the sector read from 9000, the source ends after 1000
            // bytes and the other 1048 must be zero.
            uint8_t want = expected[i].source_offset != SIZE_MAX && at < source.size() ? source[at] : 0;
            ASSERT_EQ(sector[24 + k], want) << "payload byte " << k;
        }
    }
}

// An encoded sound stream spread over a real-time file, one audio sector in
// every EVERY, with the fill sectors' payloads following each other.
TEST_F(CdiAuthor, InterleavePlacesOneAudioSectorInEveryNWithFillBetween)
{
    std::vector<uint8_t> sound = fill_pattern(3 * 2324 - 100); // the last sector is completed with zeros
    std::vector<uint8_t> picture = fill_pattern(20000);
    // The XOR with 0x5A sets the picture's bytes apart from the sound's, so a payload taken from
    // the wrong source is noticed.
    for (size_t i = 0; i < picture.size(); ++i) {
        picture[i] = static_cast<uint8_t>(picture[i] ^ 0x5A ^ (i >> 8));
    }
    write_bytes(dir / "sound.xa", sound);
    write_bytes(dir / "picture.raw", picture);
    ASSERT_EQ(author("rtfile movie\n"
                     "  interleave 3 1 5 0x05 sound.xa fill 2 data+form2+rt picture.raw last eor+eof\n"
                     "end\n"
                     "rtfile plain\n"
                     "  interleave 2 7 4 0x01 sound.xa\n"
                     "  interleave 1 7 4 0x11 sound.xa last eor\n"
                     "end\n"),
              0)
        << errors;
    std::vector<DirectoryEntry> entries = read_root_directory(image);
    ASSERT_EQ(entries.size(), 2u);
    // Three audio sectors at an interval of 3 make 9, not 7: the last one gets its two fill
    // sectors as well.
    EXPECT_EQ(entries[0].size, 9 * 2048u);
    // The first line gives 3 * 2 sectors, the second 3 more without gaps, again starting at the
    // beginning of the sound.
    EXPECT_EQ(entries[1].size, 9 * 2048u);

    const size_t ZERO = SIZE_MAX;
    const struct {
        const std::vector<uint8_t>* source;
        uint8_t subheader[4];
        size_t source_offset; // ZERO: a zero payload
    } expected[] = {
        // movie: A F F A F F A F F, the last one ending the record and file
        {&sound, {1, 5, 0x64, 0x05}, 0},
        {&picture, {1, 2, 0x68, 0}, 0},
        {&picture, {1, 2, 0x68, 0}, 2324},
        {&sound, {1, 5, 0x64, 0x05}, 2324},
        {&picture, {1, 2, 0x68, 0}, 2 * 2324},
        {&picture, {1, 2, 0x68, 0}, 3 * 2324},
        {&sound, {1, 5, 0x64, 0x05}, 2 * 2324},
        {&picture, {1, 2, 0x68, 0}, 4 * 2324},
        {&picture, {1, 2, 0xE9, 0}, 5 * 2324},
        // plain: A E A E A E (empty sectors on the audio channel), then A A A
        {&sound, {7, 4, 0x64, 0x01}, 0},
        {nullptr, {7, 4, 0x60, 0}, ZERO},
        {&sound, {7, 4, 0x64, 0x01}, 2324},
        {nullptr, {7, 4, 0x60, 0}, ZERO},
        {&sound, {7, 4, 0x64, 0x01}, 2 * 2324},
        {nullptr, {7, 4, 0x60, 0}, ZERO},
        {&sound, {7, 4, 0x64, 0x11}, 0},
        {&sound, {7, 4, 0x64, 0x11}, 2324},
        {&sound, {7, 4, 0x65, 0x11}, 2 * 2324},
    };
    // One index runs through both files, which works only because `plain` starts right behind the
    // nine sectors of `movie`.
    for (uint32_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        const uint8_t* sector = image.data() + (entries[0].lbn + i) * SECTOR;
        EXPECT_EQ(sector_problem(sector, entries[0].lbn + i), "");
        EXPECT_EQ(0, memcmp(sector + 16, expected[i].subheader, 4));
        // All expected submodes have the Form 2 bit, so every payload is 2324 bytes long.
        for (size_t k = 0; k < 2324; ++k) {
            size_t at = expected[i].source_offset + k;
            uint8_t want =
                expected[i].source && at < expected[i].source->size() ? (*expected[i].source)[at] : 0;
            ASSERT_EQ(sector[24 + k], want) << "payload byte " << k;
        }
    }
}

TEST_F(CdiAuthor, SeventyFilesRunOnIntoASecondDirectorySector)
{
    std::string manifest;
    for (int i = 0; i < 70; ++i) {
        manifest += "fill f" + std::to_string(i) + " 1\n";
    }
    ASSERT_EQ(author(manifest), 0) << errors;
    std::vector<DirectoryEntry> first_sector = read_root_directory(image, true);
    EXPECT_EQ(first_sector[0].size, 4096u); // "." covers both sectors
    // 70 files and the two dot records make 72; fewer in the first sector proves that the
    // directory really spilled over.
    ASSERT_LT(first_sector.size(), 72u);
    // The records go on in the second sector, none straddling the boundary.
    const uint8_t* second = payload(image, first_sector[0].lbn + 1);
    size_t in_second = 0;
    for (size_t offset = 0; offset < 2048 && second[offset] != 0; offset += second[offset]) {
        ++in_second;
    }
    EXPECT_EQ(first_sector.size() + in_second, 72u);
    // The first sector holds two dot records and files counted from f0. If it held 50 records,
    // they would end with f47 and the second sector would begin with f48.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(second + 33), second[32]),
              "f" + std::to_string(first_sector.size() - 2));
}

TEST_F(CdiAuthor, WritesHostileImagesForTheReaderTests)
{
    ASSERT_EQ(author("fill real 3\n"
                     "rawrecord 60 99999 5000 far_away\n"
                     "rawrecord 80 20 7 " +
                     std::string(40, 'L') +
                     " 200\n"
                     "minsectors 0\n"
                     "truncate 20 100\n"),
              0)
        << errors;
    EXPECT_EQ(image.size(), 20 * SECTOR + 100); // cut inside the file's sector
    std::vector<DirectoryEntry> entries = read_root_directory(image);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[1].lbn, 99999u);
    EXPECT_EQ(entries[1].size, 5000u);
    // With this small manifest the root directory is sector 19 and the file's data sector 20,
    // where the image is cut.
    const uint8_t* root = payload(image, 19);
    // `read_root_directory` does not return record offsets, so the raw bytes are reached by adding
    // up four record lengths.
    size_t second_raw = 0;
    for (int record = 0; record < 4; ++record) { // past ".", "..", "real" and the first raw record
        second_raw += root[second_raw];
    }
    EXPECT_EQ(root[second_raw], 80);
    // An 80-byte record has room for 80 - 33 = 47 name bytes at most, far fewer than the 200 it
    // states.
    EXPECT_EQ(root[second_raw + 32], 200); // the name length claims more than is there

    // This replaces `image`, so `root` must not be used from here on. The label's sector is left
    // without a label but must still be a valid sector.
    ASSERT_EQ(author("nolabel\nfill a 1\n"), 0) << errors;
    EXPECT_EQ(payload(image, 16)[0], 0);
    EXPECT_EQ(sector_problem(image.data() + 16 * SECTOR, 16), "");
}

TEST_F(CdiAuthor, RefusesBadManifestsNamingTheLine)
{
    // Each message is searched for as a part of the error output and starts with the line number.
    // A missing `end` is reported at the line that opened the `rtfile`, not at the end of the
    // manifest.
    const struct {
        std::string manifest;
        std::string message;
    } cases[] = {
        {"fill a 1\nfrobnicate\n", ":2: unknown statement 'frobnicate'"},
        {"file a missing.bin\n", ":1: cannot read 'missing.bin'"},
        {"file a ${NOPE}/x\n", ":1: undefined variable ${NOPE}"},
        {"fill a lots\n", ":1: bad size 'lots'"},
        {"rtfile a\n  sector 1 2 audio+loud 0 zero\nend\n", ":2: bad submode 'audio+loud'"},
        {"rtfile a\n  sector 1 256 0 0 zero\nend\n", ":2: bad channel '256'"},
        {"rtfile a\n  sector 1 0 0 0 zero\n", ":1: rtfile without 'end'"},
        {"sector 1 0 0 0 zero\n", ":1: 'sector' outside an rtfile"},
        {"interleave 4 1 0 1 a.xa\n", ":1: 'interleave' outside an rtfile"},
        {"rtfile a\n  interleave 0 1 0 1 a.xa\nend\n", ":2: bad interval '0'"},
        {"rtfile a\n  interleave 76 1 0 1 a.xa\nend\n", ":2: bad interval '76'"},
        {"rtfile a\n  interleave 4 1 0 1 empty.xa\nend\n", ":2: 'empty.xa' holds no audio sector"},
        {"rtfile a\n  interleave 4 1 0 1 a.xa fill 1 data\nend\n", ":2: expected: interleave EVERY"},
        {"rtfile a\n  interleave 4 1 0 1 a.xa last\nend\n", ":2: expected: interleave EVERY"},
        {"rtfile a\n  interleave 4 1 0 1 a.xa fill 1 loud zero\nend\n", ":2: bad submode 'loud'"},
        {"rawrecord 300 1 1 x\n", ":1: bad record length '300'"},
        {"volume\n", ":1: expected: volume NAME"},
        {"fill " + std::string(201, 'a') + " 1\n", ":1: name longer than 200 bytes"},
    };
    // One full audio sector, so that the statements naming it fail for their own mistake and not
    // for a missing or empty sound file.
    write_bytes(dir / "a.xa", std::vector<uint8_t>(2324, 1));
    write_bytes(dir / "empty.xa", {});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.manifest);
        // An image left from an earlier run would hide whether this one wrote something before it
        // failed.
        std::filesystem::remove(dir / "disc.bin");
        EXPECT_EQ(author(c.manifest), 1);
        EXPECT_NE(errors.find(c.message), std::string::npos) << errors;
        EXPECT_FALSE(std::filesystem::exists(dir / "disc.bin"));
    }
    // Wrong usage exits with 2, which keeps it apart from the 1 of a refused manifest.
    EXPECT_EQ(run("cdi_author", "only_one_argument"), 2);
}

TEST_F(CdiAuthor, ChdmanAcceptsTheImageAndFindsItsEccValid)
{
    if (std::system("command -v chdman >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "chdman is not installed";
    }
    ASSERT_EQ(author("fill big 600000\n"), 0) << errors;
    // chdman drops the ECC of every sector whose ECC it finds valid and
    // rebuilds it when reading: an image with one ECC byte damaged per sector
    // must compress far worse.
    std::vector<uint8_t> damaged = image;
    for (size_t lbn = 0; lbn < damaged.size() / SECTOR; ++lbn) {
        // Byte 2100 is in the P parity, so the EDC stays right and the two images differ in
        // nothing but their ECC.
        damaged[lbn * SECTOR + 2100] ^= 0x55;
    }
    write_bytes(dir / "damaged.bin", damaged);
    // The tool writes a cue sheet only for its own image, so the damaged copy needs one with the
    // same track layout.
    write_text(dir / "damaged.cue",
               "FILE \"damaged.bin\" BINARY\n  TRACK 01 MODE2/2352\n    INDEX 01 00:00:00\n");
    for (const char* name : {"disc", "damaged"}) {
        std::string base = (dir / name).string();
        ASSERT_EQ(
            std::system(("chdman createcd -i " + base + ".cue -o " + base + ".chd >/dev/null 2>&1").c_str()),
            0);
        EXPECT_EQ(std::system(("chdman verify -i " + base + ".chd >/dev/null 2>&1").c_str()), 0);
    }
    // Both hold the same file data, so the factor of three can only come from ECC that could not
    // be dropped.
    EXPECT_LT(std::filesystem::file_size(dir / "disc.chd") * 3,
              std::filesystem::file_size(dir / "damaged.chd"));
    EXPECT_EQ(read_text(dir / "disc.cue"),
              "FILE \"disc.bin\" BINARY\n  TRACK 01 MODE2/2352\n    INDEX 01 00:00:00\n");
}

TEST(SampleDisc, HoldsTheLauncherTheDataFileAndAnInterleavedRealTimeFile)
{
    // This test runs no tool: it reads the disc from the build folder, which has to be built
    // first.
    std::vector<uint8_t> image = read_bytes(std::string(VANTREL_BINARY_DIR) + "/discs/sample.bin");
    // Stops here if the disc is missing, since the directory reader would go past the end of an
    // empty image.
    ASSERT_FALSE(image.empty());
    std::vector<DirectoryEntry> entries = read_root_directory(image);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].name, "cdi_launcher");
    EXPECT_EQ(file_bytes(image, entries[0]),
              read_bytes(std::string(VANTREL_BINARY_DIR) + "/guest/cdi_launcher"));
    EXPECT_EQ(entries[1].name, "sample_data.txt");
    EXPECT_EQ(file_bytes(image, entries[1]),
              read_bytes(std::string(VANTREL_SOURCE_DIR) + "/guest/discs/sample_data.txt"));
    EXPECT_EQ(entries[2].name, "sample.rtf");
    const uint8_t channels[6] = {0, 1, 2, 0, 1, 2};
    for (uint32_t i = 0; i < 6; ++i) {
        // Byte 17 is the subheader's channel number; the six sectors must take turns between three
        // channels.
        EXPECT_EQ(image[(entries[2].lbn + i) * SECTOR + 17], channels[i]);
    }
    // Only the two end bits are compared; the sector's other submode bits are left open.
    EXPECT_EQ(image[(entries[2].lbn + 5) * SECTOR + 18] & 0x81, 0x81); // end of record and file
}

} // namespace
