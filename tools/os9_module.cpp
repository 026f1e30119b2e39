// os9_module: completes OS-9 modules from position-independent 68000 bodies and
// writes them, one after another at even offsets, into one file.
//
// Usage: os9_module -o OUT [MODULE OPTIONS] BODY [[MODULE OPTIONS] BODY]...
//
// A BODY is the flat binary of an assembled source (objcopy -O binary) whose
// first 0x48 bytes are the module header, left as a hole for this tool; code
// and data follow it, so the body's offsets are the module's offsets and
// PC-relative labels line up. The tool writes the header fields 0x00-0x2F
// (sync bytes, system revision, size, owner, name offset, access, type,
// language, attributes, revision, edition, parity). The fields 0x30-0x47
// (execution, exception, data size, stack size, initialised data and
// references offsets) keep what the source put there, e.g.
// `.long entry - module_start`, unless an option below gives them; an
// execution offset left at 0 becomes 0x48, the first byte after the header.
// After the body the tool appends the name, the initialised data record and
// the references table when asked for, and the module CRC (3 bytes, chosen so
// that the CRC over the whole module is 0x800FE3).
//
// Module options (they apply to the next BODY only):
//   --name NAME       module name, appended after the body (required)
//   --type N          module type (default 1, program; 4 is a data module)
//   --lang N          language (default 1, 68000 object code)
//   --attr N          attributes (default 0x80, re-entrant)
//   --rev N           revision (default 0)
//   --edition N       edition (default 1)
//   --access N        access permissions (default 0x0555)
//   --owner N         owner (default 0)
//   --exec N --exception N --data N --stack N --idata N --irefs N
//                     header fields 0x30-0x44 (offsets from the module start;
//                     data and stack sizes in bytes)
//   --init-data FILE  append an initialised data record copying FILE's bytes
//                     to the start of the data area (or to --init-data-at N)
//   --code-refs LIST  append an initialised references table: LIST holds
//   --data-refs LIST  comma-separated offsets into the data area of 32-bit
//                     values to which the module address (code) or the data
//                     area address (data) is added when a process starts
// Numbers are decimal or hexadecimal with 0x. Exit code 0 on success, 1 for
// an unreadable or malformed body, 2 for a bad command line.

#include "kernel/module_format.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

// The value of a header field at 0x30-0x44: given on the command line, or
// whatever the body holds.
struct OptionalField {
    bool given = false;
    uint32_t value = 0;
};

struct ModuleOptions {
    std::string name;
    uint32_t type = MODULE_TYPE_PROGRAM;
    uint32_t language = MODULE_LANGUAGE_OBJECT;
    uint32_t attributes = 0x80;
    uint32_t revision = 0;
    uint32_t edition = 1;
    uint32_t access = 0x0555;
    uint32_t owner = 0;
    OptionalField exec, exception, data_size, stack_size, init_data, init_refs;
    std::string init_data_file;
    uint32_t init_data_at = 0;
    std::vector<uint32_t> code_refs;
    std::vector<uint32_t> data_refs;
};

bool fail(const std::string& message)
{
    fprintf(stderr, "os9_module: %s\n", message.c_str());
    return false;
}

bool parse_number(const std::string& word, uint32_t* value)
{
    if (word.empty()) {
        return false;
    }
    bool hex = word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X');
    uint64_t result = 0;
    for (size_t i = hex ? 2 : 0; i < word.size(); ++i) {
        char c = static_cast<char>(tolower(static_cast<unsigned char>(word[i])));
        uint32_t digit;
        if (c >= '0' && c <= '9') {
            digit = static_cast<uint32_t>(c - '0');
        } else if (hex && c >= 'a' && c <= 'f') {
            digit = static_cast<uint32_t>(c - 'a' + 10);
        } else {
            return false;
        }
        result = result * (hex ? 16 : 10) + digit;
        if (result > UINT32_MAX) {
            return false;
        }
    }
    *value = static_cast<uint32_t>(result);
    return true;
}

bool parse_list(const std::string& text, std::vector<uint32_t>* values)
{
    size_t start = 0;
    while (start <= text.size()) {
        size_t comma = text.find(',', start);
        uint32_t value;
        if (!parse_number(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start),
                          &value)) {
            return false;
        }
        values->push_back(value);
        if (comma == std::string::npos) {
            return true;
        }
        start = comma + 1;
    }
    return false;
}

bool read_whole_file(const std::string& path, std::vector<uint8_t>* bytes)
{
    std::ifstream stream(path, std::ios::binary);
    if (!stream) {
        return fail("cannot read " + path);
    }
    bytes->assign(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
    return true;
}

void put_be32(std::vector<uint8_t>& bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i) {
        bytes[at + i] = static_cast<uint8_t>(value >> (24 - 8 * i));
    }
}

void put_be16(std::vector<uint8_t>& bytes, size_t at, uint32_t value)
{
    bytes[at] = static_cast<uint8_t>(value >> 8);
    bytes[at + 1] = static_cast<uint8_t>(value);
}

uint32_t get_be32(const std::vector<uint8_t>& bytes, size_t at)
{
    return static_cast<uint32_t>(bytes[at]) << 24 | static_cast<uint32_t>(bytes[at + 1]) << 16 |
           static_cast<uint32_t>(bytes[at + 2]) << 8 | bytes[at + 3];
}

void append_be32(std::vector<uint8_t>& bytes, uint32_t value)
{
    bytes.resize(bytes.size() + 4);
    put_be32(bytes, bytes.size() - 4, value);
}

void append_be16(std::vector<uint8_t>& bytes, uint32_t value)
{
    bytes.resize(bytes.size() + 2);
    put_be16(bytes, bytes.size() - 2, value);
}

void pad_to_even(std::vector<uint8_t>& bytes)
{
    if (bytes.size() & 1) {
        bytes.push_back(0);
    }
}

// One list of the references table: groups of a high part, a count and the
// low parts, ended by two zero words. Offsets sharing a high part form one
// group, in the order given.
void append_reference_list(std::vector<uint8_t>& module, const std::vector<uint32_t>& offsets)
{
    std::vector<bool> written(offsets.size(), false);
    for (size_t i = 0; i < offsets.size(); ++i) {
        if (written[i]) {
            continue;
        }
        uint32_t high = offsets[i] >> 16;
        std::vector<uint32_t> lows;
        for (size_t j = i; j < offsets.size(); ++j) {
            if (!written[j] && offsets[j] >> 16 == high) {
                lows.push_back(offsets[j] & 0xFFFF);
                written[j] = true;
            }
        }
        append_be16(module, high);
        append_be16(module, static_cast<uint32_t>(lows.size()));
        for (uint32_t low : lows) {
            append_be16(module, low);
        }
    }
    append_be32(module, 0);
}

void apply_field(std::vector<uint8_t>& module, uint32_t offset, const OptionalField& field)
{
    if (field.given) {
        put_be32(module, offset, field.value);
    }
}

bool append_extras(std::vector<uint8_t>& module, const ModuleOptions& options)
{
    put_be32(module, MODULE_OFFSET_NAME, static_cast<uint32_t>(module.size()));
    module.insert(module.end(), options.name.begin(), options.name.end());
    module.push_back(0);
    pad_to_even(module);
    if (!options.init_data_file.empty()) {
        std::vector<uint8_t> data;
        if (!read_whole_file(options.init_data_file, &data)) {
            return false;
        }
        put_be32(module, MODULE_OFFSET_INIT_DATA, static_cast<uint32_t>(module.size()));
        append_be32(module, options.init_data_at);
        append_be32(module, static_cast<uint32_t>(data.size()));
        module.insert(module.end(), data.begin(), data.end());
        pad_to_even(module);
    }
    if (!options.code_refs.empty() || !options.data_refs.empty()) {
        put_be32(module, MODULE_OFFSET_INIT_REFS, static_cast<uint32_t>(module.size()));
        append_reference_list(module, options.code_refs);
        append_reference_list(module, options.data_refs);
    }
    return true;
}

void write_header(std::vector<uint8_t>& module, const ModuleOptions& options)
{
    put_be16(module, MODULE_OFFSET_SYNC, MODULE_SYNC);
    put_be16(module, MODULE_OFFSET_SYSTEM_REVISION, 1);
    put_be32(module, MODULE_OFFSET_SIZE, static_cast<uint32_t>(module.size()));
    put_be32(module, MODULE_OFFSET_OWNER, options.owner);
    put_be16(module, MODULE_OFFSET_ACCESS, options.access);
    module[MODULE_OFFSET_TYPE] = static_cast<uint8_t>(options.type);
    module[MODULE_OFFSET_LANGUAGE] = static_cast<uint8_t>(options.language);
    module[MODULE_OFFSET_ATTRIBUTES] = static_cast<uint8_t>(options.attributes);
    module[MODULE_OFFSET_REVISION] = static_cast<uint8_t>(options.revision);
    put_be16(module, MODULE_OFFSET_EDITION, options.edition);
    put_be16(module, MODULE_OFFSET_PARITY, module_header_parity(module.data()));
}

// The module made of `body` and `options`, CRC included.
bool build_module(const std::string& body_path, const ModuleOptions& options, std::vector<uint8_t>* module)
{
    if (!read_whole_file(body_path, module)) {
        return false;
    }
    if (module->size() < MODULE_PROGRAM_HEADER_SIZE) {
        return fail(body_path + " is shorter than the 0x48-byte module header it must begin with");
    }
    if (options.name.empty()) {
        return fail(body_path + ": no --name given");
    }
    std::vector<uint8_t>& bytes = *module;
    memset(bytes.data(), 0, MODULE_OFFSET_EXEC);
    apply_field(bytes, MODULE_OFFSET_EXEC, options.exec);
    apply_field(bytes, MODULE_OFFSET_EXCEPTION, options.exception);
    apply_field(bytes, MODULE_OFFSET_DATA_SIZE, options.data_size);
    apply_field(bytes, MODULE_OFFSET_STACK_SIZE, options.stack_size);
    apply_field(bytes, MODULE_OFFSET_INIT_DATA, options.init_data);
    apply_field(bytes, MODULE_OFFSET_INIT_REFS, options.init_refs);
    if (get_be32(bytes, MODULE_OFFSET_EXEC) == 0) {
        put_be32(bytes, MODULE_OFFSET_EXEC, MODULE_PROGRAM_HEADER_SIZE);
    }
    if (!append_extras(bytes, options)) {
        return false;
    }
    bytes.resize(bytes.size() + MODULE_CRC_BYTES, 0);
    write_header(bytes, options);
    uint32_t crc =
        ~module_crc_bytes(MODULE_CRC_INITIAL, bytes.data(), bytes.size() - MODULE_CRC_BYTES) & 0xFFFFFF;
    bytes[bytes.size() - 3] = static_cast<uint8_t>(crc >> 16);
    bytes[bytes.size() - 2] = static_cast<uint8_t>(crc >> 8);
    bytes[bytes.size() - 1] = static_cast<uint8_t>(crc);
    return true;
}

bool write_file_atomically(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::string temporary = path + ".tmp";
    FILE* file = fopen(temporary.c_str(), "wb");
    if (!file) {
        return fail("cannot write " + temporary);
    }
    bool written = fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    written = fclose(file) == 0 && written;
    if (!written || rename(temporary.c_str(), path.c_str()) != 0) {
        remove(temporary.c_str());
        return fail("cannot write " + path);
    }
    return true;
}

int usage(const std::string& problem)
{
    fprintf(stderr,
            "os9_module: %s\nusage: os9_module -o OUT [MODULE OPTIONS] BODY [[MODULE OPTIONS] BODY]...\n",
            problem.c_str());
    return 2;
}

// Takes one option with its value into `options`; false for an unknown option
// or a bad value.
bool take_option(const std::string& option, const std::string& value, ModuleOptions* options)
{
    struct NumberOption {
        const char* name;
        uint32_t* target;
    } numbers[] = {{"--type", &options->type},       {"--lang", &options->language},
                   {"--attr", &options->attributes}, {"--rev", &options->revision},
                   {"--edition", &options->edition}, {"--access", &options->access},
                   {"--owner", &options->owner},     {"--init-data-at", &options->init_data_at}};
    for (const NumberOption& number : numbers) {
        if (option == number.name) {
            return parse_number(value, number.target);
        }
    }
    struct FieldOption {
        const char* name;
        OptionalField* target;
    } fields[] = {{"--exec", &options->exec},       {"--exception", &options->exception},
                  {"--data", &options->data_size},  {"--stack", &options->stack_size},
                  {"--idata", &options->init_data}, {"--irefs", &options->init_refs}};
    for (const FieldOption& field : fields) {
        if (option == field.name) {
            field.target->given = true;
            return parse_number(value, &field.target->value);
        }
    }
    if (option == "--name") {
        options->name = value;
        return !value.empty();
    }
    if (option == "--init-data") {
        options->init_data_file = value;
        return true;
    }
    if (option == "--code-refs") {
        return parse_list(value, &options->code_refs);
    }
    if (option == "--data-refs") {
        return parse_list(value, &options->data_refs);
    }
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    std::string output_path;
    std::vector<uint8_t> output;
    ModuleOptions options;
    int modules = 0;
    for (int i = 1; i < argc; ++i) {
        std::string argument = argv[i];
        if (argument == "-o" || argument.starts_with("--")) {
            if (i + 1 >= argc) {
                return usage(argument + " needs a value");
            }
            std::string value = argv[++i];
            if (argument == "-o") {
                output_path = value;
            } else if (!take_option(argument, value, &options)) {
                return usage("bad option " + argument + " " + value);
            }
            continue;
        }
        std::vector<uint8_t> module;
        if (!build_module(argument, options, &module)) {
            return 1;
        }
        pad_to_even(output);
        output.insert(output.end(), module.begin(), module.end());
        options = ModuleOptions();
        ++modules;
    }
    if (output_path.empty() || modules == 0) {
        return usage("an output (-o OUT) and at least one body are needed");
    }
    return write_file_atomically(output_path, output) ? 0 : 1;
}
