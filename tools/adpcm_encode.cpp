// adpcm_encode: encodes a 16-bit PCM WAV file into CD-i ADPCM for our discs.
//
// Usage: adpcm_encode [--bits 4|8] [--groups] IN.wav OUT
//   The WAV file must hold 16-bit PCM, mono or stereo, at 37 800 or 18 900
//   frames per second; channels, rate and --bits (default 4) give the coding
//   byte (stereo 0x01, 18 900 Hz 0x04, 8 bits 0x10) that the disc must carry
//   in the audio sectors' sub-header or give when creating the soundmap.
//   Without --groups OUT holds Form 2 audio sector payloads of 2324 bytes
//   (18 sound groups and 20 zero bytes), for the `sectors` and `interleave`
//   statements of cdi_author's real-time files. With --groups OUT holds the
//   sound groups alone (128 bytes each), for soundmaps in memory.
//   Exit code 0 on success, 1 for an unreadable or unsuitable input or an
//   unwritable output, 2 for a bad command line.

#include "tools/adpcm_encoder.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

struct PcmStream {
    int channels = 0;
    uint32_t rate = 0;
    std::vector<int16_t> samples; // frames, left then right in stereo
};

uint32_t le32(const uint8_t* at)
{
    return at[0] | at[1] << 8 | at[2] << 16 | static_cast<uint32_t>(at[3]) << 24;
}

uint16_t le16(const uint8_t* at)
{
    return static_cast<uint16_t>(at[0] | at[1] << 8);
}

bool fail(const std::string& message)
{
    fprintf(stderr, "adpcm_encode: %s\n", message.c_str());
    return false;
}

// Walks the RIFF chunks for "fmt " and "data"; other chunks are skipped.
bool read_wav(const std::string& path, PcmStream* stream)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return fail("cannot read " + path);
    }
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (bytes.size() < 12 || memcmp(bytes.data(), "RIFF", 4) != 0 ||
        memcmp(bytes.data() + 8, "WAVE", 4) != 0) {
        return fail(path + " is not a WAV file");
    }
    bool have_format = false;
    for (size_t at = 12; at + 8 <= bytes.size();) {
        uint32_t chunk_bytes = le32(&bytes[at + 4]);
        size_t body = at + 8;
        size_t available = std::min<size_t>(chunk_bytes, bytes.size() - body);
        if (memcmp(&bytes[at], "fmt ", 4) == 0 && available >= 16) {
            if (le16(&bytes[body]) != 1 || le16(&bytes[body + 14]) != 16) {
                return fail(path + ": only 16-bit PCM can be encoded");
            }
            stream->channels = le16(&bytes[body + 2]);
            stream->rate = le32(&bytes[body + 4]);
            have_format = true;
        } else if (memcmp(&bytes[at], "data", 4) == 0 && have_format) {
            stream->samples.resize(available / 2);
            for (size_t i = 0; i < stream->samples.size(); ++i) {
                stream->samples[i] = static_cast<int16_t>(le16(&bytes[body + 2 * i]));
            }
            return true;
        }
        at = body + chunk_bytes + (chunk_bytes & 1);
    }
    return fail(path + ": no format and data chunks");
}

bool coding_for(const PcmStream& stream, int bits, uint8_t* coding)
{
    if (stream.channels != 1 && stream.channels != 2) {
        return fail("the WAV file must be mono or stereo");
    }
    if (stream.rate != 37800 && stream.rate != 18900) {
        return fail("the WAV file's rate is " + std::to_string(stream.rate) + " Hz (37800 or 18900 needed)");
    }
    *coding = static_cast<uint8_t>((stream.channels == 2 ? ADPCM_CODING_STEREO : 0) |
                                   (stream.rate == 18900 ? ADPCM_CODING_HALF_RATE : 0) |
                                   (bits == 8 ? ADPCM_CODING_8_BIT : 0));
    return true;
}

bool write_output(const std::string& path, const std::vector<uint8_t>& bytes)
{
    FILE* file = fopen(path.c_str(), "wb");
    if (!file) {
        return fail("cannot write " + path);
    }
    bool written = fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    if (fclose(file) != 0 || !written) {
        return fail("cannot write " + path);
    }
    return true;
}

int usage()
{
    fprintf(stderr, "usage: adpcm_encode [--bits 4|8] [--groups] IN.wav OUT\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    int bits = 4;
    bool groups = false;
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
        std::string argument = argv[i];
        if (argument == "--groups") {
            groups = true;
        } else if (argument == "--bits" && i + 1 < argc) {
            std::string value = argv[++i];
            if (value != "4" && value != "8") {
                return usage();
            }
            bits = value == "8" ? 8 : 4;
        } else if (!argument.empty() && argument[0] == '-') {
            return usage();
        } else {
            positional.push_back(argument);
        }
    }
    if (positional.size() != 2) {
        return usage();
    }
    PcmStream stream;
    uint8_t coding = 0;
    if (!read_wav(positional[0], &stream) || !coding_for(stream, bits, &coding)) {
        return 1;
    }
    size_t frame_count = stream.samples.size() / static_cast<size_t>(stream.channels);
    std::vector<uint8_t> encoded = groups ? adpcm_encode_groups(coding, stream.samples.data(), frame_count)
                                          : adpcm_encode_sectors(coding, stream.samples.data(), frame_count);
    return write_output(positional[1], encoded) ? 0 : 1;
}
