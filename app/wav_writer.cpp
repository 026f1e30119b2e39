/*
 * Captures the machine's sound stream into a 16-bit stereo WAV file whose length follows emulated
 * time. The count of frames written doubles as the file's position in the stream, so a gap is
 * found by comparing the two and filled with silence. Sound arrives either pulled from the mixer's
 * ring or handed over by the caller, and both ways go through the same size limit. The header is
 * written twice: with zero sizes on opening and with the true ones on finishing.
 */
#include "app/wav_writer.h"

#include "audio/mixer.h"
#include "machine/host_file.h"

WavCapture wav_capture;

namespace {

constexpr int BATCH_FRAMES = 4096;
constexpr uint32_t HEADER_BYTES = 44;
constexpr uint32_t BYTES_PER_FRAME = 4;

void put_le32(uint8_t* at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        at[i] = uint8_t(value >> (8 * i));
}

void put_le16(uint8_t* at, uint32_t value)
{
    at[0] = uint8_t(value);
    at[1] = uint8_t(value >> 8);
}

// The RIFF size leaves out the first 8 bytes of the file, hence 36 plus the data: 1000 frames give
// 4000 and 4036.
void write_header(FILE* file, uint32_t data_bytes, uint32_t riff_bytes)
{
    uint8_t header[HEADER_BYTES] = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' '};
    put_le32(header + 4, riff_bytes);
    put_le32(header + 16, 16);
    put_le16(header + 20, 1); // PCM
    put_le16(header + 22, 2); // channels
    put_le32(header + 24, AUDIO_FRAMES_PER_SECOND);
    put_le32(header + 28, AUDIO_FRAMES_PER_SECOND * BYTES_PER_FRAME);
    put_le16(header + 32, BYTES_PER_FRAME);
    put_le16(header + 34, 16);
    header[36] = 'd';
    header[37] = 'a';
    header[38] = 't';
    header[39] = 'a';
    put_le32(header + 40, data_bytes);
    std::fwrite(header, 1, HEADER_BYTES, file);
}

// Appends up to `count` frames; returns how many fit: the header's 32-bit
// sizes end the file at WAV_FRAMES_MAX, and the rest of the sound is dropped,
// with one line saying so.
int write_frames(const int16_t* frames, int count)
{
    if (wav_capture.frames + uint64_t(count) > WAV_FRAMES_MAX) {
        if (!wav_capture.full)
            std::fprintf(stderr,
                         "wav: the sound file is full (%.1f hours); the rest of the sound is not written\n",
                         double(WAV_FRAMES_MAX) / AUDIO_FRAMES_PER_SECOND / 3600);
        wav_capture.full = true;
        count = int(WAV_FRAMES_MAX - wav_capture.frames);
    }
    // Holds one batch, so callers must split longer runs into pieces of at most BATCH_FRAMES.
    uint8_t bytes[BATCH_FRAMES * BYTES_PER_FRAME];
    for (int i = 0; i < 2 * count; ++i)
        put_le16(bytes + 2 * i, uint16_t(frames[i]));
    std::fwrite(bytes, BYTES_PER_FRAME, size_t(count), wav_capture.file);
    wav_capture.frames += uint64_t(count);
    return count;
}

// Silence up to stream frame `position`, for time the stream skipped.
void pad_to(uint64_t position)
{
    int16_t silence[2 * BATCH_FRAMES] = {};
    while (wav_capture.frames < position) {
        uint64_t missing = position - wav_capture.frames;
        // A full file accepts 0 frames; without this exit the loop would never reach the position.
        if (write_frames(silence, missing < BATCH_FRAMES ? int(missing) : BATCH_FRAMES) == 0)
            return;
    }
}

// Keeps pulling even when the file is full, so the ring is still emptied.
void drain()
{
    int16_t frames[2 * BATCH_FRAMES];
    for (int count; (count = audio_pull(frames, BATCH_FRAMES)) > 0;)
        write_frames(frames, count);
}

} // namespace

bool wav_open(const char* path)
{
    wav_capture = WavCapture{};
    FILE* file = host_fopen(path, "wb");
    if (!file)
        return false;
    write_header(file, 0, 0);
    std::fflush(file);
    // Set only once the file is open; while it is null, the other calls return at once.
    wav_capture.file = file;
    return true;
}

void wav_pump(uint64_t position)
{
    if (!wav_capture.file)
        return;
    // The oldest frame in the ring is this frame of the stream.
    pad_to(frames_settled - audio_ring_held());
    drain();
    // Covers time for which the ring held no sound; does nothing if the file is already past the
    // position.
    pad_to(position);
}

void wav_add(const int16_t* frames, int count, uint64_t first_frame)
{
    if (!wav_capture.file || count <= 0)
        return;
    pad_to(first_frame);
    // Counts are in frames of two samples, hence the doubled offset: 10 000 frames go out as 4096,
    // 4096 and 1808.
    for (int done = 0; done < count; done += BATCH_FRAMES)
        write_frames(frames + 2 * done, count - done < BATCH_FRAMES ? count - done : BATCH_FRAMES);
}

void wav_finish()
{
    if (!wav_capture.file)
        return;
    // Takes what the ring still holds but adds no silence; a caller that needs the file to reach a
    // given time pumps to it first.
    drain();
    uint32_t data_bytes = uint32_t(wav_capture.frames * BYTES_PER_FRAME);
    std::fseek(wav_capture.file, 0, SEEK_SET);
    write_header(wav_capture.file, data_bytes, 36 + data_bytes);
    std::fclose(wav_capture.file);
    wav_capture.file = nullptr;
}
