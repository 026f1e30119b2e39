// cdi_author: writes a CD-i disc image (raw 2352-byte Mode 2 sectors) and a CUE
// sheet beside it, from a manifest that lists the files of the root directory.
//
// Usage: cdi_author [-D NAME=VALUE]... [-I DIR]... [-M DEPFILE] MANIFEST OUT.bin
//   Writes OUT.bin and OUT.cue (the CUE sheet replaces a ".bin" ending, or is
//   appended to any other name). Exit code 0 on success, 1 for a bad manifest
//   or an unreadable input, 2 for a bad command line.
//   -D NAME=VALUE  every ${NAME} in the manifest is replaced by VALUE before the
//                  line is split into words; an undefined ${NAME} is an error.
//   -I DIR         a relative PATH that is not found beside the manifest is
//                  looked for in DIR (several -I are searched in order), so a
//                  manifest in the source tree can name modules that the build
//                  writes into the build tree.
//   -M DEPFILE     also write a make-style dependency file naming the manifest
//                  and every file it read, so that the build re-runs the tool
//                  when one of them changes.
//
// Manifest grammar: one statement per line, words separated by blanks, '#'
// starts a comment. Numbers are decimal or hexadecimal with 0x. Files appear in
// the root directory, and their sectors on the disc, in manifest order.
//
//   volume NAME          volume identifier of the disc label (default VANTREL)
//   nolabel              leave LBN 16 empty: an image without a CD-i label
//   file NAME PATH       a Form 1 file holding the bytes of PATH
//   fill NAME SIZE       a Form 1 file of SIZE bytes, byte i being i mod 251, so
//                        that misplaced sectors show
//   rtfile NAME [SIZE]   a real-time file made of the sector statements that
//                        follow, up to `end`; its directory size is SIZE bytes,
//                        by default 2048 per sector
//     sector FILE CHANNEL SUBMODE CODING SOURCE [OFFSET]
//                        one sector with this subheader (file number, channel
//                        number, submode, coding information). The payload is
//                        2324 bytes when SUBMODE has the Form 2 bit 0x20, else
//                        2048, taken from the file SOURCE at byte OFFSET
//                        (default 0; zeros past the file's end), or zeros when
//                        SOURCE is the word `zero`.
//                        SUBMODE is a number or names joined by '+': eor (0x01),
//                        video (0x02), audio (0x04), data (0x08), trigger
//                        (0x10), form2 (0x20), rt (0x40), eof (0x80); e.g.
//                        audio+form2+rt.
//     sectors COUNT FILE CHANNEL SUBMODE CODING SOURCE [OFFSET]
//                        COUNT such sectors, each taking the payload that
//                        follows the previous one's in SOURCE
//     interleave EVERY FILE CHANNEL CODING SOURCE [fill CHANNEL SUBMODE SOURCE]
//                [last SUBMODE]
//                        a sound stream interleaved with other sectors. Each
//                        2324 bytes of SOURCE (the Form 2 audio sector
//                        payloads that adpcm_encode writes) become one audio
//                        sector (file FILE, channel CHANNEL, submode
//                        audio+form2+rt, coding CODING), one every EVERY
//                        sectors, starting with one; the EVERY - 1 sectors
//                        after each are fill sectors (file FILE, the fill
//                        CHANNEL and SUBMODE, coding 0), whose payloads follow
//                        each other in the fill SOURCE (or are zeros when it
//                        is `zero`). Without `fill` they are empty Form 2
//                        sectors (submode form2+rt) on CHANNEL, which a play
//                        routes nowhere. `last` adds SUBMODE bits to the
//                        block's last sector, e.g. `last eor+eof`. The block
//                        holds EVERY sectors per audio sector; at 75 sectors
//                        a second the sound keeps pace with the play when
//                        EVERY is 2 for 8-bit stereo at 37 800 Hz; 4 for 4-bit
//                        stereo at 37 800 Hz and 8-bit mono at 37 800 Hz or
//                        stereo at 18 900 Hz; 8 for 4-bit mono at 37 800 Hz,
//                        4-bit stereo at 18 900 Hz and 8-bit mono at 18 900 Hz;
//                        16 for 4-bit mono at 18 900 Hz.
//   end
//   rawrecord LENGTH LBN SIZE NAME [NAME_LENGTH]
//                        a directory record written as given, for images that
//                        test the reader: record length byte LENGTH (the next
//                        record starts LENGTH bytes further on and overwrites
//                        whatever of this one lies beyond), first LBN, size,
//                        the name's bytes, and the name length byte (default
//                        the name's length). No sectors are written for it.
//                        Well-formed records take at least 34 bytes, so one
//                        sector holds at most 60; more records in the first
//                        sector (e.g. 70, to meet the reader's limit of 64)
//                        need shorter, overlapping ones: `rawrecord 28 LBN
//                        SIZE x` gives entries with an empty name.
//   minsectors COUNT     pad the image with empty sectors up to COUNT sectors
//                        (default 300: a CD track lasts at least 4 seconds, and
//                        chdman refuses much shorter tracks); 0 for no padding
//   truncate SECTORS [BYTES]
//                        cut the image after SECTORS whole sectors and BYTES
//                        more bytes (after the padding)
//
// Disc layout: LBN 0-15 empty, 16 the disc label, 17 the label terminator,
// 18 the path table, 19 on the root directory (one sector unless its records
// need more; records never straddle sectors), then the files.
// Example:
//   volume SAMPLE
//   file cdi_launcher ${MODULES}/cdi_launcher
//   fill numbers 5000
//   rtfile movie
//     sectors 4 1 1 video+form2+rt 0 zero
//     sector 1 0 audio+form2+rt+eor+eof 0 sound.raw 0
//   end
//   rtfile music
//     interleave 4 1 0 0x01 music.xa fill 1 data+form2+rt picture.raw last eor+eof
//   end

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr uint32_t SECTOR_BYTES = 2352;
constexpr uint32_t FORM1_PAYLOAD_BYTES = 2048;
constexpr uint32_t FORM2_PAYLOAD_BYTES = 2324;
constexpr uint32_t PAYLOAD_OFFSET = 24;
constexpr uint32_t LABEL_LBN = 16;
constexpr uint32_t PATH_TABLE_LBN = 18;
constexpr uint32_t ROOT_DIRECTORY_LBN = 19;
constexpr uint32_t LABEL_PATH_TABLE_ADDRESS = 148; // payload offset, big-endian LBN
constexpr uint32_t PATH_TABLE_BYTES = 10;
constexpr uint32_t MAX_NAME_LENGTH = 200; // keeps every record under 256 bytes

constexpr uint8_t SUBMODE_EOR = 0x01;
constexpr uint8_t SUBMODE_AUDIO = 0x04;
constexpr uint8_t SUBMODE_DATA = 0x08;
constexpr uint8_t SUBMODE_FORM2 = 0x20;
constexpr uint8_t SUBMODE_REALTIME = 0x40;
constexpr uint8_t SUBMODE_EOF = 0x80;

// ---------------------------------------------------------------------------
// Sector encoding: sync, BCD address, subheader, EDC and (Form 1) P/Q ECC.

uint32_t edc_table[256];
uint8_t gf_exp[512];
uint8_t gf_log[256];

void init_code_tables()
{
    // EDC: CRC-32 of polynomial x^32+x^31+x^16+x^15+x^4+x^3+x+1, least
    // significant bit first (reflected constant 0xD8018001), start value 0.
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t value = i;
        for (int bit = 0; bit < 8; ++bit) {
            value = (value >> 1) ^ ((value & 1) ? 0xD8018001u : 0);
        }
        edc_table[i] = value;
    }
    // GF(2^8) of the ECC: primitive polynomial x^8+x^4+x^3+x^2+1, alpha = 2.
    uint32_t element = 1;
    for (int power = 0; power < 255; ++power) {
        gf_exp[power] = static_cast<uint8_t>(element);
        gf_exp[power + 255] = static_cast<uint8_t>(element);
        gf_log[element] = static_cast<uint8_t>(power);
        element <<= 1;
        if (element & 0x100) {
            element ^= 0x11D;
        }
    }
}

uint32_t compute_edc(const uint8_t* bytes, size_t count)
{
    uint32_t edc = 0;
    for (size_t i = 0; i < count; ++i) {
        edc = (edc >> 8) ^ edc_table[(edc ^ bytes[i]) & 0xFF];
    }
    return edc;
}

uint8_t gf_multiply_by_alpha_power(uint8_t value, int power)
{
    return value == 0 ? 0 : gf_exp[gf_log[value] + power % 255];
}

// Two parity bytes closing a Reed-Solomon code word whose `count` data symbols
// sit at sector[first + k * step mod span] (offsets from byte 12). The checks
// are: the sum of all symbols is 0, and the sum of symbol i times
// alpha^(count + 1 - i) is 0, parity symbols included (weights alpha and 1).
void close_code_word(uint8_t* base, uint32_t count, uint32_t first, uint32_t step, uint32_t span,
                     uint8_t* parity0, uint8_t* parity1)
{
    uint8_t sum = 0;
    uint8_t weighted = 0;
    uint32_t offset = first;
    for (uint32_t i = 0; i < count; ++i) {
        sum ^= base[offset];
        weighted ^= gf_multiply_by_alpha_power(base[offset], static_cast<int>(count + 1 - i));
        offset = (offset + step) % span;
    }
    // p0 + p1 = sum; alpha * p0 + p1 = weighted  =>  p0 = (sum + weighted) / (alpha + 1)
    uint8_t both = sum ^ weighted;
    uint8_t p0 = both == 0 ? 0 : gf_exp[gf_log[both] + 255 - gf_log[3]];
    *parity0 = p0;
    *parity1 = sum ^ p0;
}

// P and Q parity of a Form 1 sector, over bytes 12-2075 taken as two planes
// of 16-bit words (even and odd bytes). The address bytes count as zero so
// that the parity does not depend on where the sector lies.
void write_ecc(uint8_t* sector)
{
    uint8_t address[4];
    memcpy(address, sector + 12, 4);
    memset(sector + 12, 0, 4);
    uint8_t* base = sector + 12;
    // P: 86 columns of 24 bytes, 86 bytes apart; parity at 2076 and 2162.
    for (uint32_t column = 0; column < 86; ++column) {
        close_code_word(base, 24, column, 86, 2236, &sector[2076 + column], &sector[2162 + column]);
    }
    // Q: 52 diagonals of 43 bytes, 88 bytes apart modulo 2236 (P parity
    // included); parity at 2248 and 2300.
    for (uint32_t diagonal = 0; diagonal < 52; ++diagonal) {
        uint32_t first = (diagonal / 2) * 86 + (diagonal % 2);
        close_code_word(base, 43, first, 88, 2236, &sector[2248 + diagonal], &sector[2300 + diagonal]);
    }
    memcpy(sector + 12, address, 4);
}

uint8_t to_bcd(uint32_t value)
{
    return static_cast<uint8_t>((value / 10) << 4 | (value % 10));
}

void put_be32(uint8_t* at, uint32_t value)
{
    at[0] = static_cast<uint8_t>(value >> 24);
    at[1] = static_cast<uint8_t>(value >> 16);
    at[2] = static_cast<uint8_t>(value >> 8);
    at[3] = static_cast<uint8_t>(value);
}

void put_be16(uint8_t* at, uint32_t value)
{
    at[0] = static_cast<uint8_t>(value >> 8);
    at[1] = static_cast<uint8_t>(value);
}

void put_le32(uint8_t* at, uint32_t value)
{
    for (int i = 0; i < 4; ++i) {
        at[i] = static_cast<uint8_t>(value >> (8 * i));
    }
}

uint32_t payload_bytes_for(uint8_t submode)
{
    return (submode & SUBMODE_FORM2) ? FORM2_PAYLOAD_BYTES : FORM1_PAYLOAD_BYTES;
}

// `payload` holds payload_bytes_for(subheader[2]) bytes.
void encode_sector(uint8_t* sector, uint32_t lbn, const uint8_t subheader[4], const uint8_t* payload)
{
    memset(sector, 0, SECTOR_BYTES);
    memset(sector + 1, 0xFF, 10);
    uint32_t frames = lbn + 150; // LBN 0 is 00:02:00
    sector[12] = to_bcd(frames / (60 * 75));
    sector[13] = to_bcd(frames / 75 % 60);
    sector[14] = to_bcd(frames % 75);
    sector[15] = 2;
    memcpy(sector + 16, subheader, 4);
    memcpy(sector + 20, subheader, 4);
    uint32_t payload_bytes = payload_bytes_for(subheader[2]);
    memcpy(sector + PAYLOAD_OFFSET, payload, payload_bytes);
    uint32_t edc_end = PAYLOAD_OFFSET + payload_bytes;
    put_le32(sector + edc_end, compute_edc(sector + 16, edc_end - 16));
    if (payload_bytes == FORM1_PAYLOAD_BYTES) {
        write_ecc(sector);
    }
}

// ---------------------------------------------------------------------------
// The manifest.

struct SourceSector {
    uint8_t subheader[4];
    std::string source_path; // empty: zero payload
    uint64_t source_offset;
};

enum class EntryKind { form1_file, realtime_file, raw_record };

struct DiscEntry {
    EntryKind kind = EntryKind::form1_file;
    std::string name;
    std::vector<uint8_t> bytes;        // form1_file
    std::vector<SourceSector> sectors; // realtime_file
    bool size_given = false;
    uint32_t size = 0;          // directory size; given or computed
    uint32_t first_lbn = 0;     // raw_record: given; others: laid out
    uint32_t record_length = 0; // raw_record
    uint32_t name_length = 0;   // raw_record
};

DiscEntry make_entry(EntryKind kind, const std::string& name)
{
    DiscEntry entry;
    entry.kind = kind;
    entry.name = name;
    return entry;
}

struct Manifest {
    std::string volume = "VANTREL";
    bool label = true;
    std::vector<DiscEntry> entries;
    uint64_t minimum_sectors = 300;
    bool truncate = false;
    uint64_t truncate_sectors = 0;
    uint64_t truncate_bytes = 0;
};

struct ParseContext {
    std::filesystem::path manifest_path;
    std::filesystem::path manifest_dir;
    std::vector<std::filesystem::path> search_dirs;
    std::map<std::string, std::string> defines;
    int line_number = 0;
    std::map<std::string, std::vector<uint8_t>> file_cache; // every input read, by path
    std::string depfile_path;
};

bool report(const ParseContext& context, const std::string& message)
{
    fprintf(stderr, "cdi_author: %s:%d: %s\n", context.manifest_path.string().c_str(), context.line_number,
            message.c_str());
    return false;
}

bool parse_number(const std::string& word, uint64_t limit, uint64_t* value)
{
    if (word.empty() || word.size() > 20) {
        return false;
    }
    bool hex = word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X');
    uint64_t result = 0;
    for (size_t i = hex ? 2 : 0; i < word.size(); ++i) {
        char c = word[i];
        uint64_t digit;
        if (c >= '0' && c <= '9') {
            digit = static_cast<uint64_t>(c - '0');
        } else if (hex && c >= 'a' && c <= 'f') {
            digit = static_cast<uint64_t>(c - 'a' + 10);
        } else if (hex && c >= 'A' && c <= 'F') {
            digit = static_cast<uint64_t>(c - 'A' + 10);
        } else {
            return false;
        }
        result = result * (hex ? 16 : 10) + digit;
        if (result > limit) {
            return false;
        }
    }
    *value = result;
    return true;
}

bool parse_number_word(const ParseContext& context, const std::string& word, uint64_t limit, const char* what,
                       uint64_t* value)
{
    if (parse_number(word, limit, value)) {
        return true;
    }
    return report(context, std::string("bad ") + what + " '" + word + "' (a number up to " +
                               std::to_string(limit) + ")");
}

bool parse_submode(const ParseContext& context, const std::string& word, uint8_t* submode)
{
    uint64_t number;
    if (parse_number(word, 255, &number)) {
        *submode = static_cast<uint8_t>(number);
        return true;
    }
    static const struct {
        const char* name;
        uint8_t bit;
    } bits[] = {{"eor", 0x01},     {"video", 0x02}, {"audio", 0x04}, {"data", 0x08},
                {"trigger", 0x10}, {"form2", 0x20}, {"rt", 0x40},    {"eof", 0x80}};
    uint8_t result = 0;
    size_t start = 0;
    while (start <= word.size()) {
        size_t plus = word.find('+', start);
        std::string part = word.substr(start, plus == std::string::npos ? std::string::npos : plus - start);
        bool known = false;
        for (const auto& bit : bits) {
            if (part == bit.name) {
                result |= bit.bit;
                known = true;
            }
        }
        if (!known) {
            return report(context, "bad submode '" + word +
                                       "' (a number or eor, video, audio, data, "
                                       "trigger, form2, rt, eof joined by '+')");
        }
        if (plus == std::string::npos) {
            break;
        }
        start = plus + 1;
    }
    *submode = result;
    return true;
}

bool substitute_defines(const ParseContext& context, const std::string& line, std::string* result)
{
    result->clear();
    size_t at = 0;
    while (at < line.size()) {
        size_t open = line.find("${", at);
        if (open == std::string::npos) {
            result->append(line, at, std::string::npos);
            break;
        }
        size_t close = line.find('}', open);
        if (close == std::string::npos) {
            return report(context, "unterminated ${");
        }
        std::string name = line.substr(open + 2, close - open - 2);
        auto found = context.defines.find(name);
        if (found == context.defines.end()) {
            return report(context, "undefined variable ${" + name + "} (give it with -D " + name + "=...)");
        }
        result->append(line, at, open - at);
        result->append(found->second);
        at = close + 1;
    }
    return true;
}

std::vector<std::string> split_words(const std::string& line)
{
    std::vector<std::string> words;
    size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && (line[at] == ' ' || line[at] == '\t' || line[at] == '\r')) {
            ++at;
        }
        if (at >= line.size() || line[at] == '#') {
            break;
        }
        size_t end = at;
        while (end < line.size() && line[end] != ' ' && line[end] != '\t' && line[end] != '\r') {
            ++end;
        }
        words.push_back(line.substr(at, end - at));
        at = end;
    }
    return words;
}

bool read_whole_file(const std::filesystem::path& path, std::vector<uint8_t>* bytes)
{
    std::ifstream stream(path, std::ios::binary);
    if (!stream || std::filesystem::is_directory(path)) {
        return false;
    }
    bytes->assign(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
    return !stream.bad();
}

// Finds PATH beside the manifest, then in the -I folders; the bytes are cached.
// `found_key` (when given) receives the cache key of the file found.
const std::vector<uint8_t>* load_input(ParseContext& context, const std::string& path,
                                       std::string* found_key = nullptr)
{
    std::vector<std::filesystem::path> candidates;
    std::filesystem::path given(path);
    if (given.is_absolute()) {
        candidates.push_back(given);
    } else {
        candidates.push_back(context.manifest_dir / given);
        for (const auto& dir : context.search_dirs) {
            candidates.push_back(dir / given);
        }
    }
    std::string tried;
    for (const auto& candidate : candidates) {
        std::string key = candidate.lexically_normal().string();
        if (found_key) {
            *found_key = key;
        }
        auto cached = context.file_cache.find(key);
        if (cached != context.file_cache.end()) {
            return &cached->second;
        }
        std::vector<uint8_t> bytes;
        if (read_whole_file(candidate, &bytes)) {
            return &context.file_cache.emplace(key, std::move(bytes)).first->second;
        }
        tried += (tried.empty() ? "" : ", ") + key;
    }
    report(context, "cannot read '" + path + "' (tried " + tried + ")");
    return nullptr;
}

bool check_name(const ParseContext& context, const std::string& name)
{
    if (name.size() > MAX_NAME_LENGTH) {
        return report(context, "name longer than " + std::to_string(MAX_NAME_LENGTH) + " bytes");
    }
    return true;
}

bool check_word_count(const ParseContext& context, const std::vector<std::string>& words, size_t least,
                      size_t most, const char* form)
{
    if (words.size() < least || words.size() > most) {
        return report(context, std::string("expected: ") + form);
    }
    return true;
}

// `sector` and `sectors` lines; `words` starts at FILE.
bool parse_sector_words(ParseContext& context, const std::vector<std::string>& words, uint64_t count,
                        DiscEntry* entry)
{
    uint64_t file_number, channel, coding, offset = 0;
    uint8_t submode = 0;
    if (!parse_number_word(context, words[0], 255, "file number", &file_number) ||
        !parse_number_word(context, words[1], 255, "channel", &channel) ||
        !parse_submode(context, words[2], &submode) ||
        !parse_number_word(context, words[3], 255, "coding", &coding)) {
        return false;
    }
    if (words.size() > 5 && !parse_number_word(context, words[5], UINT32_MAX, "offset", &offset)) {
        return false;
    }
    std::string source_path; // the cache key, so that writing needs no second search
    if (words[4] != "zero" && !load_input(context, words[4], &source_path)) {
        return false;
    }
    for (uint64_t i = 0; i < count; ++i) {
        SourceSector sector{{static_cast<uint8_t>(file_number), static_cast<uint8_t>(channel), submode,
                             static_cast<uint8_t>(coding)},
                            source_path,
                            offset + i * payload_bytes_for(submode)};
        entry->sectors.push_back(sector);
    }
    return true;
}

// The fill sectors of an `interleave` statement.
struct FillStream {
    uint8_t channel = 0;
    uint8_t submode = SUBMODE_FORM2 | SUBMODE_REALTIME;
    std::string source_path; // cache key; empty: zero payload
    uint64_t next_offset = 0;
};

// The optional `fill CHANNEL SUBMODE SOURCE` and `last SUBMODE` parts of an
// `interleave` statement, from `words[first]` on.
bool parse_interleave_options(ParseContext& context, const std::vector<std::string>& words, size_t first,
                              FillStream* fill, uint8_t* last_bits)
{
    for (size_t at = first; at < words.size();) {
        if (words[at] == "fill" && at + 3 < words.size()) {
            uint64_t channel;
            if (!parse_number_word(context, words[at + 1], 255, "channel", &channel) ||
                !parse_submode(context, words[at + 2], &fill->submode)) {
                return false;
            }
            fill->channel = static_cast<uint8_t>(channel);
            fill->source_path.clear();
            if (words[at + 3] != "zero" && !load_input(context, words[at + 3], &fill->source_path)) {
                return false;
            }
            at += 4;
        } else if (words[at] == "last" && at + 1 < words.size()) {
            if (!parse_submode(context, words[at + 1], last_bits)) {
                return false;
            }
            at += 2;
        } else {
            return report(context, "expected: interleave EVERY FILE CHANNEL CODING SOURCE "
                                   "[fill CHANNEL SUBMODE SOURCE] [last SUBMODE]");
        }
    }
    return true;
}

// `interleave EVERY FILE CHANNEL CODING SOURCE [fill ...] [last ...]`: the
// audio sectors of SOURCE, one every EVERY sectors, with fill sectors between.
bool parse_interleave_line(ParseContext& context, const std::vector<std::string>& words, DiscEntry* entry)
{
    uint64_t every, file_number, channel, coding;
    if (!check_word_count(context, words, 6, 12,
                          "interleave EVERY FILE CHANNEL CODING SOURCE "
                          "[fill CHANNEL SUBMODE SOURCE] [last SUBMODE]") ||
        !parse_number_word(context, words[1], 75, "interval", &every) ||
        !parse_number_word(context, words[2], 255, "file number", &file_number) ||
        !parse_number_word(context, words[3], 255, "channel", &channel) ||
        !parse_number_word(context, words[4], 255, "coding", &coding)) {
        return false;
    }
    if (every == 0) {
        return report(context, "bad interval '0' (one audio sector every 1 to 75 sectors)");
    }
    std::string audio_path;
    const std::vector<uint8_t>* audio = load_input(context, words[5], &audio_path);
    if (!audio) {
        return false;
    }
    FillStream fill;
    fill.channel = static_cast<uint8_t>(channel);
    uint8_t last_bits = 0;
    if (!parse_interleave_options(context, words, 6, &fill, &last_bits)) {
        return false;
    }
    uint64_t audio_sectors = (audio->size() + FORM2_PAYLOAD_BYTES - 1) / FORM2_PAYLOAD_BYTES;
    if (audio_sectors == 0) {
        return report(context, "'" + words[5] + "' holds no audio sector");
    }
    uint8_t file = static_cast<uint8_t>(file_number);
    for (uint64_t i = 0; i < audio_sectors; ++i) {
        entry->sectors.push_back(
            SourceSector{{file, static_cast<uint8_t>(channel),
                          SUBMODE_AUDIO | SUBMODE_FORM2 | SUBMODE_REALTIME, static_cast<uint8_t>(coding)},
                         audio_path,
                         i * FORM2_PAYLOAD_BYTES});
        for (uint64_t k = 1; k < every; ++k) {
            entry->sectors.push_back(
                SourceSector{{file, fill.channel, fill.submode, 0}, fill.source_path, fill.next_offset});
            fill.next_offset += payload_bytes_for(fill.submode);
        }
    }
    entry->sectors.back().subheader[2] |= last_bits;
    return true;
}

bool parse_realtime_line(ParseContext& context, const std::vector<std::string>& words, DiscEntry* entry)
{
    if (words[0] == "sector") {
        return check_word_count(context, words, 6, 7, "sector FILE CHANNEL SUBMODE CODING SOURCE [OFFSET]") &&
               parse_sector_words(context, std::vector<std::string>(words.begin() + 1, words.end()), 1,
                                  entry);
    }
    if (words[0] == "sectors") {
        uint64_t count;
        return check_word_count(context, words, 7, 8,
                                "sectors COUNT FILE CHANNEL SUBMODE CODING SOURCE [OFFSET]") &&
               parse_number_word(context, words[1], 400000, "sector count", &count) &&
               parse_sector_words(context, std::vector<std::string>(words.begin() + 2, words.end()), count,
                                  entry);
    }
    if (words[0] == "interleave") {
        return parse_interleave_line(context, words, entry);
    }
    return report(context, "'" + words[0] + "' inside rtfile (expected sector, sectors, interleave or end)");
}

bool parse_file_line(ParseContext& context, const std::vector<std::string>& words, Manifest* manifest)
{
    if (!check_word_count(context, words, 3, 3, "file NAME PATH") || !check_name(context, words[1])) {
        return false;
    }
    const std::vector<uint8_t>* bytes = load_input(context, words[2]);
    if (!bytes) {
        return false;
    }
    DiscEntry entry = make_entry(EntryKind::form1_file, words[1]);
    entry.bytes = *bytes;
    manifest->entries.push_back(std::move(entry));
    return true;
}

bool parse_fill_line(const ParseContext& context, const std::vector<std::string>& words, Manifest* manifest)
{
    uint64_t size;
    if (!check_word_count(context, words, 3, 3, "fill NAME SIZE") || !check_name(context, words[1]) ||
        !parse_number_word(context, words[2], 64u << 20, "size", &size)) {
        return false;
    }
    DiscEntry entry = make_entry(EntryKind::form1_file, words[1]);
    entry.bytes.resize(size);
    for (uint64_t i = 0; i < size; ++i) {
        entry.bytes[i] = static_cast<uint8_t>(i % 251);
    }
    manifest->entries.push_back(std::move(entry));
    return true;
}

bool parse_rtfile_line(const ParseContext& context, const std::vector<std::string>& words, Manifest* manifest)
{
    if (!check_word_count(context, words, 2, 3, "rtfile NAME [SIZE]") || !check_name(context, words[1])) {
        return false;
    }
    DiscEntry entry = make_entry(EntryKind::realtime_file, words[1]);
    if (words.size() == 3) {
        uint64_t size;
        if (!parse_number_word(context, words[2], UINT32_MAX, "size", &size)) {
            return false;
        }
        entry.size_given = true;
        entry.size = static_cast<uint32_t>(size);
    }
    manifest->entries.push_back(std::move(entry));
    return true;
}

bool parse_rawrecord_line(const ParseContext& context, const std::vector<std::string>& words,
                          Manifest* manifest)
{
    uint64_t length, lbn, size, name_length;
    if (!check_word_count(context, words, 5, 6, "rawrecord LENGTH LBN SIZE NAME [NAME_LENGTH]") ||
        !check_name(context, words[4]) ||
        !parse_number_word(context, words[1], 255, "record length", &length) ||
        !parse_number_word(context, words[2], UINT32_MAX, "LBN", &lbn) ||
        !parse_number_word(context, words[3], UINT32_MAX, "size", &size)) {
        return false;
    }
    name_length = words[4].size();
    if (words.size() == 6 && !parse_number_word(context, words[5], 255, "name length", &name_length)) {
        return false;
    }
    DiscEntry entry = make_entry(EntryKind::raw_record, words[4]);
    entry.record_length = static_cast<uint32_t>(length);
    entry.first_lbn = static_cast<uint32_t>(lbn);
    entry.size = static_cast<uint32_t>(size);
    entry.name_length = static_cast<uint32_t>(name_length);
    manifest->entries.push_back(std::move(entry));
    return true;
}

bool parse_truncate_line(const ParseContext& context, const std::vector<std::string>& words,
                         Manifest* manifest)
{
    if (!check_word_count(context, words, 2, 3, "truncate SECTORS [BYTES]") ||
        !parse_number_word(context, words[1], UINT32_MAX, "sector count", &manifest->truncate_sectors)) {
        return false;
    }
    if (words.size() == 3 &&
        !parse_number_word(context, words[2], SECTOR_BYTES - 1, "byte count", &manifest->truncate_bytes)) {
        return false;
    }
    manifest->truncate = true;
    return true;
}

bool parse_statement(ParseContext& context, const std::vector<std::string>& words, Manifest* manifest)
{
    const std::string& keyword = words[0];
    if (keyword == "volume") {
        if (!check_word_count(context, words, 2, 2, "volume NAME")) {
            return false;
        }
        manifest->volume = words[1];
        return true;
    }
    if (keyword == "nolabel") {
        manifest->label = false;
        return check_word_count(context, words, 1, 1, "nolabel");
    }
    if (keyword == "file") {
        return parse_file_line(context, words, manifest);
    }
    if (keyword == "fill") {
        return parse_fill_line(context, words, manifest);
    }
    if (keyword == "rtfile") {
        return parse_rtfile_line(context, words, manifest);
    }
    if (keyword == "rawrecord") {
        return parse_rawrecord_line(context, words, manifest);
    }
    if (keyword == "minsectors") {
        return check_word_count(context, words, 2, 2, "minsectors COUNT") &&
               parse_number_word(context, words[1], 400000, "sector count", &manifest->minimum_sectors);
    }
    if (keyword == "truncate") {
        return parse_truncate_line(context, words, manifest);
    }
    if (keyword == "sector" || keyword == "sectors" || keyword == "interleave" || keyword == "end") {
        return report(context, "'" + keyword + "' outside an rtfile");
    }
    return report(context, "unknown statement '" + keyword + "'");
}

bool parse_manifest(ParseContext& context, Manifest* manifest)
{
    std::ifstream stream(context.manifest_path);
    if (!stream) {
        fprintf(stderr, "cdi_author: cannot read manifest %s\n", context.manifest_path.string().c_str());
        return false;
    }
    std::string raw_line;
    std::string line;
    DiscEntry* open_realtime = nullptr;
    int realtime_line = 0;
    while (std::getline(stream, raw_line)) {
        ++context.line_number;
        if (!substitute_defines(context, raw_line, &line)) {
            return false;
        }
        std::vector<std::string> words = split_words(line);
        if (words.empty()) {
            continue;
        }
        if (open_realtime) {
            if (words[0] == "end") {
                open_realtime = nullptr;
                if (!check_word_count(context, words, 1, 1, "end")) {
                    return false;
                }
            } else if (!parse_realtime_line(context, words, open_realtime)) {
                return false;
            }
            continue;
        }
        if (!parse_statement(context, words, manifest)) {
            return false;
        }
        if (words[0] == "rtfile") {
            open_realtime = &manifest->entries.back();
            realtime_line = context.line_number;
        }
    }
    if (open_realtime) {
        context.line_number = realtime_line;
        return report(context, "rtfile without 'end'");
    }
    return true;
}

// ---------------------------------------------------------------------------
// Layout and writing.

// One sector of the image before encoding.
struct PlannedSector {
    uint8_t subheader[4];
    std::vector<uint8_t> payload; // exactly payload_bytes_for(subheader[2]) bytes
};

PlannedSector form1_sector(uint8_t submode)
{
    PlannedSector sector{{0, 0, submode, 0}, std::vector<uint8_t>(FORM1_PAYLOAD_BYTES, 0)};
    return sector;
}

uint32_t entry_sector_count(const DiscEntry& entry)
{
    switch (entry.kind) {
    case EntryKind::form1_file:
        return static_cast<uint32_t>((entry.bytes.size() + FORM1_PAYLOAD_BYTES - 1) / FORM1_PAYLOAD_BYTES);
    case EntryKind::realtime_file:
        return static_cast<uint32_t>(entry.sectors.size());
    case EntryKind::raw_record:
        return 0;
    }
    return 0;
}

void put_padded_text(uint8_t* at, size_t field_bytes, const std::string& text)
{
    memset(at, ' ', field_bytes);
    memcpy(at, text.data(), std::min(field_bytes, text.size()));
}

// A well-formed directory record: fields as the player reads them, then the
// system use area (owner, attributes, file number).
std::vector<uint8_t> directory_record(const std::string& name, uint32_t lbn, uint32_t size, bool directory,
                                      uint8_t file_number)
{
    uint32_t name_end = 33 + static_cast<uint32_t>(name.size());
    uint32_t system_use = name_end + (name_end & 1);
    std::vector<uint8_t> record(system_use + 10, 0);
    record[0] = static_cast<uint8_t>(record.size());
    put_be32(&record[6], lbn);
    put_be32(&record[14], size);
    const uint8_t date[6] = {93, 3, 1, 12, 0, 0}; // fixed, so that images repeat byte for byte
    memcpy(&record[18], date, 6);
    record[25] = directory ? 0x02 : 0x00;
    put_be16(&record[30], 1); // album set sequence number
    record[32] = static_cast<uint8_t>(name.size());
    memcpy(&record[33], name.data(), name.size());
    put_be16(&record[system_use + 4], directory ? 0x8555 : 0x0555); // read and execute for all
    record[system_use + 8] = file_number;
    return record;
}

// A raw record: the bytes given, and how far on the next record starts.
std::vector<uint8_t> raw_directory_record(const DiscEntry& entry)
{
    std::vector<uint8_t> record(std::max<size_t>(entry.record_length, 33 + entry.name.size()), 0);
    record[0] = static_cast<uint8_t>(entry.record_length);
    put_be32(&record[6], entry.first_lbn);
    put_be32(&record[14], entry.size);
    record[32] = static_cast<uint8_t>(entry.name_length);
    memcpy(&record[33], entry.name.data(), entry.name.size());
    return record;
}

struct DirectoryRecord {
    std::vector<uint8_t> bytes;
    uint32_t advance; // distance to the next record
};

std::vector<DirectoryRecord> root_records(const Manifest& manifest, uint32_t directory_sectors)
{
    std::vector<DirectoryRecord> records;
    uint32_t directory_size = directory_sectors * FORM1_PAYLOAD_BYTES;
    for (uint8_t self_or_parent = 0; self_or_parent < 2; ++self_or_parent) {
        auto bytes = directory_record(std::string(1, static_cast<char>(self_or_parent)), ROOT_DIRECTORY_LBN,
                                      directory_size, true, 0);
        records.push_back({bytes, static_cast<uint32_t>(bytes.size())});
    }
    for (const DiscEntry& entry : manifest.entries) {
        if (entry.kind == EntryKind::raw_record) {
            records.push_back({raw_directory_record(entry), entry.record_length});
            continue;
        }
        uint8_t file_number = entry.kind == EntryKind::realtime_file && !entry.sectors.empty()
                                  ? entry.sectors[0].subheader[0]
                                  : 0;
        auto bytes = directory_record(entry.name, entry.first_lbn, entry.size, false, file_number);
        records.push_back({bytes, static_cast<uint32_t>(bytes.size())});
    }
    return records;
}

// Places the records in 2048-byte sectors; a record that does not fit in
// what is left of a sector starts the next one. Records are written in order,
// so a raw record shorter than its bytes is partly overwritten by the next.
std::vector<uint8_t> lay_out_directory(const std::vector<DirectoryRecord>& records)
{
    std::vector<uint8_t> directory(FORM1_PAYLOAD_BYTES, 0);
    size_t sector_start = 0;
    size_t offset = 0;
    for (const DirectoryRecord& record : records) {
        size_t extent = std::min<size_t>(record.bytes.size(), FORM1_PAYLOAD_BYTES);
        if (offset + extent > FORM1_PAYLOAD_BYTES) {
            sector_start += FORM1_PAYLOAD_BYTES;
            offset = 0;
            directory.resize(sector_start + FORM1_PAYLOAD_BYTES, 0);
        }
        memcpy(&directory[sector_start + offset], record.bytes.data(), extent);
        if (record.advance == 0) {
            break; // a zero length ends the directory for every reader
        }
        offset += record.advance;
    }
    return directory;
}

void lay_out_files(Manifest* manifest, uint32_t first_file_lbn)
{
    uint32_t lbn = first_file_lbn;
    for (DiscEntry& entry : manifest->entries) {
        if (entry.kind == EntryKind::raw_record) {
            continue;
        }
        entry.first_lbn = lbn;
        uint32_t sectors = entry_sector_count(entry);
        if (entry.kind == EntryKind::form1_file) {
            entry.size = static_cast<uint32_t>(entry.bytes.size());
        } else if (!entry.size_given) {
            entry.size = sectors * FORM1_PAYLOAD_BYTES;
        }
        lbn += sectors;
    }
}

std::vector<uint8_t> disc_label_payload(const Manifest& manifest, uint32_t volume_sectors)
{
    std::vector<uint8_t> label(FORM1_PAYLOAD_BYTES, 0);
    label[0] = 1; // file structure volume descriptor
    memcpy(&label[1], "CD-I ", 5);
    label[6] = 1; // version
    put_padded_text(&label[8], 32, "CD-RTOS");
    put_padded_text(&label[40], 32, manifest.volume);
    put_be32(&label[84], volume_sectors);
    put_be16(&label[122], 1); // volumes in the album
    put_be16(&label[126], 1); // this volume's number in the album
    put_be16(&label[130], FORM1_PAYLOAD_BYTES);
    put_be32(&label[136], PATH_TABLE_BYTES);
    put_be32(&label[LABEL_PATH_TABLE_ADDRESS], PATH_TABLE_LBN);
    put_padded_text(&label[190], 128, manifest.volume); // album identifier
    put_padded_text(&label[318], 128, "");              // publisher
    put_padded_text(&label[446], 128, "CDI_AUTHOR");    // data preparer
    put_padded_text(&label[574], 128, "");              // application
    const char* creation = "1993030112000000";
    memcpy(&label[798], creation, 16);           // creation
    memcpy(&label[815], creation, 16);           // modification
    memcpy(&label[832], "0000000000000000", 16); // expiration: none
    memcpy(&label[849], creation, 16);           // effective
    label[866] = 1;                              // file structure version
    return label;
}

std::vector<uint8_t> terminator_payload()
{
    std::vector<uint8_t> terminator(FORM1_PAYLOAD_BYTES, 0);
    terminator[0] = 0xFF;
    memcpy(&terminator[1], "CD-I ", 5);
    terminator[6] = 1;
    return terminator;
}

std::vector<uint8_t> path_table_payload()
{
    std::vector<uint8_t> table(FORM1_PAYLOAD_BYTES, 0);
    table[0] = 1; // name length: the root's name is one zero byte
    put_be32(&table[2], ROOT_DIRECTORY_LBN);
    put_be16(&table[6], 1); // parent directory number: the root is its own parent
    return table;
}

// Splits `bytes` into Form 1 sectors; the last one carries end-of-record and
// end-of-file. An empty file has no sector.
void append_form1_file(std::vector<PlannedSector>* sectors, const std::vector<uint8_t>& bytes)
{
    size_t count = (bytes.size() + FORM1_PAYLOAD_BYTES - 1) / FORM1_PAYLOAD_BYTES;
    for (size_t i = 0; i < count; ++i) {
        bool last = i + 1 == count;
        PlannedSector sector = form1_sector(last ? SUBMODE_DATA | SUBMODE_EOR | SUBMODE_EOF : SUBMODE_DATA);
        size_t start = i * FORM1_PAYLOAD_BYTES;
        size_t length = std::min<size_t>(FORM1_PAYLOAD_BYTES, bytes.size() - start);
        memcpy(sector.payload.data(), bytes.data() + start, length);
        sectors->push_back(std::move(sector));
    }
}

void append_realtime_file(std::vector<PlannedSector>* sectors, const DiscEntry& entry,
                          const std::map<std::string, std::vector<uint8_t>>& sources)
{
    for (const SourceSector& source : entry.sectors) {
        PlannedSector sector{{}, std::vector<uint8_t>(payload_bytes_for(source.subheader[2]), 0)};
        memcpy(sector.subheader, source.subheader, 4);
        if (!source.source_path.empty()) {
            const std::vector<uint8_t>& bytes = sources.at(source.source_path);
            if (source.source_offset < bytes.size()) {
                size_t length = std::min<size_t>(sector.payload.size(), bytes.size() - source.source_offset);
                memcpy(sector.payload.data(), bytes.data() + source.source_offset, length);
            }
        }
        sectors->push_back(std::move(sector));
    }
}

std::vector<PlannedSector> plan_disc(Manifest* manifest,
                                     const std::map<std::string, std::vector<uint8_t>>& sources)
{
    // The directory's sector count does not depend on the files' LBNs.
    uint32_t directory_sectors =
        static_cast<uint32_t>(lay_out_directory(root_records(*manifest, 1)).size() / FORM1_PAYLOAD_BYTES);
    lay_out_files(manifest, ROOT_DIRECTORY_LBN + directory_sectors);
    uint32_t total = ROOT_DIRECTORY_LBN + directory_sectors;
    for (const DiscEntry& entry : manifest->entries) {
        total += entry_sector_count(entry);
    }
    total = std::max<uint32_t>(total, static_cast<uint32_t>(manifest->minimum_sectors));

    std::vector<PlannedSector> sectors;
    for (uint32_t lbn = 0; lbn < LABEL_LBN; ++lbn) {
        sectors.push_back(form1_sector(0));
    }
    PlannedSector label = form1_sector(SUBMODE_DATA | SUBMODE_EOR);
    if (manifest->label) {
        label.payload = disc_label_payload(*manifest, total);
    }
    sectors.push_back(label);
    PlannedSector terminator = form1_sector(SUBMODE_DATA | SUBMODE_EOR | SUBMODE_EOF);
    terminator.payload = terminator_payload();
    sectors.push_back(terminator);
    PlannedSector path_table = form1_sector(SUBMODE_DATA | SUBMODE_EOR | SUBMODE_EOF);
    path_table.payload = path_table_payload();
    sectors.push_back(path_table);
    append_form1_file(&sectors, lay_out_directory(root_records(*manifest, directory_sectors)));
    for (const DiscEntry& entry : manifest->entries) {
        if (entry.kind == EntryKind::form1_file) {
            append_form1_file(&sectors, entry.bytes);
        } else if (entry.kind == EntryKind::realtime_file) {
            append_realtime_file(&sectors, entry, sources);
        }
    }
    while (sectors.size() < manifest->minimum_sectors) {
        sectors.push_back(form1_sector(0));
    }
    return sectors;
}

std::string cue_path_for(const std::string& bin_path)
{
    size_t length = bin_path.size();
    if (length > 4 && bin_path.compare(length - 4, 4, ".bin") == 0) {
        return bin_path.substr(0, length - 4) + ".cue";
    }
    return bin_path + ".cue";
}

// Writes to a temporary file beside `path`, then renames it into place.
bool write_file_atomically(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::string temporary = path + ".tmp";
    FILE* file = fopen(temporary.c_str(), "wb");
    if (!file) {
        fprintf(stderr, "cdi_author: cannot write %s\n", temporary.c_str());
        return false;
    }
    bool written = fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    written = fclose(file) == 0 && written;
    if (!written || rename(temporary.c_str(), path.c_str()) != 0) {
        fprintf(stderr, "cdi_author: cannot write %s\n", path.c_str());
        remove(temporary.c_str());
        return false;
    }
    return true;
}

bool write_image(const Manifest& manifest, const std::vector<PlannedSector>& sectors,
                 const std::string& bin_path)
{
    std::vector<uint8_t> image(sectors.size() * SECTOR_BYTES);
    for (size_t lbn = 0; lbn < sectors.size(); ++lbn) {
        encode_sector(&image[lbn * SECTOR_BYTES], static_cast<uint32_t>(lbn), sectors[lbn].subheader,
                      sectors[lbn].payload.data());
    }
    if (manifest.truncate) {
        uint64_t kept = manifest.truncate_sectors * SECTOR_BYTES + manifest.truncate_bytes;
        image.resize(std::min<uint64_t>(kept, image.size()));
    }
    std::string bin_name = std::filesystem::path(bin_path).filename().string();
    std::string cue = "FILE \"" + bin_name + "\" BINARY\n  TRACK 01 MODE2/2352\n    INDEX 01 00:00:00\n";
    return write_file_atomically(bin_path, image) &&
           write_file_atomically(cue_path_for(bin_path), std::vector<uint8_t>(cue.begin(), cue.end()));
}

std::string escape_for_depfile(const std::string& path)
{
    std::string escaped;
    for (char c : path) {
        if (c == ' ' || c == '#' || c == '\\') {
            escaped += '\\';
        } else if (c == '$') {
            escaped += '$';
        }
        escaped += c;
    }
    return escaped;
}

bool write_depfile(const ParseContext& context, const std::string& bin_path)
{
    std::string text =
        escape_for_depfile(bin_path) + ": " + escape_for_depfile(context.manifest_path.string());
    for (const auto& [path, bytes] : context.file_cache) {
        text += " \\\n  " + escape_for_depfile(path);
    }
    text += "\n";
    return write_file_atomically(context.depfile_path, std::vector<uint8_t>(text.begin(), text.end()));
}

int usage()
{
    fprintf(stderr, "usage: cdi_author [-D NAME=VALUE]... [-I DIR]... [-M DEPFILE] MANIFEST OUT.bin\n");
    return 2;
}

// -D NAME=VALUE, -I DIR and -M DEPFILE, also written joined (-DNAME=VALUE).
bool take_option(char option, const std::string& value, ParseContext* context)
{
    if (option == 'M') {
        context->depfile_path = value;
        return !value.empty();
    }
    if (option == 'I') {
        context->search_dirs.push_back(value);
        return !value.empty();
    }
    size_t equals = value.find('=');
    if (equals == std::string::npos || equals == 0) {
        return false;
    }
    context->defines[value.substr(0, equals)] = value.substr(equals + 1);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    ParseContext context;
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
        std::string argument = argv[i];
        bool is_option = argument.size() >= 2 && argument[0] == '-' &&
                         (argument[1] == 'D' || argument[1] == 'I' || argument[1] == 'M');
        if (is_option && argument.size() == 2 && i + 1 < argc) {
            if (!take_option(argument[1], argv[++i], &context)) {
                return usage();
            }
        } else if (is_option && argument.size() > 2) {
            if (!take_option(argument[1], argument.substr(2), &context)) {
                return usage();
            }
        } else if (!argument.empty() && argument[0] == '-') {
            return usage();
        } else {
            positional.push_back(argument);
        }
    }
    if (positional.size() != 2) {
        return usage();
    }
    init_code_tables();
    context.manifest_path = positional[0];
    context.manifest_dir = context.manifest_path.parent_path();
    if (context.manifest_dir.empty()) {
        context.manifest_dir = ".";
    }
    Manifest manifest;
    if (!parse_manifest(context, &manifest)) {
        return 1;
    }
    std::vector<PlannedSector> sectors = plan_disc(&manifest, context.file_cache);
    if (!write_image(manifest, sectors, positional[1])) {
        return 1;
    }
    return context.depfile_path.empty() || write_depfile(context, positional[1]) ? 0 : 1;
}
