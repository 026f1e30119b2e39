// music_synth: the demo disc's own music and sound effect, rendered by a small
// deterministic synthesizer into 16-bit PCM WAV files at 37 800 Hz.
//
// Usage: music_synth music|chime|tone OUT.wav
//   music  8 seconds of stereo: four bars at 120 beats per minute over C, Am,
//          F and G, with a soft pad, a round bass, an electric-piano melody
//          with an echo, and a light kick and shaker. It ends where it began,
//          so restarting it loops.
//   chime  0.7 seconds of mono: a glassy bell on G, for a short effect.
//   tone   1 second of stereo test tone: 440 Hz on the left, 660 Hz on the
//          right, with 10 ms fades, for the audio tests.
// The same command always writes the same bytes. Exit code 0 on success, 1
// when the file cannot be written, 2 for a bad command line.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int RATE = 37800;          // frames per second
constexpr double BEAT_SECONDS = 0.5; // 120 beats per minute
constexpr int BARS = 4;
constexpr int BEATS_PER_BAR = 4;
constexpr double PI = 3.14159265358979323846;

struct Stereo {
    std::vector<double> left, right;
    explicit Stereo(size_t frames) : left(frames, 0.0), right(frames, 0.0) {}
    size_t frames() const { return left.size(); }
};

double note_hz(int midi_note)
{
    return 440.0 * std::pow(2.0, (midi_note - 69) / 12.0);
}

size_t frame_at(double beats)
{
    return static_cast<size_t>(std::lround(beats * BEAT_SECONDS * RATE));
}

// Attack-then-hold envelope with an exponential release after `held` seconds;
// `decay` (seconds, 0 = none) lets the level sink while held.
double envelope(double t, double attack, double decay, double held, double release)
{
    double level = t < attack ? t / attack : 1.0;
    if (decay > 0 && t > attack) {
        level = std::exp(-(t - attack) / decay);
    }
    if (t > held) {
        level *= std::exp(-(t - held) / release);
    }
    return level;
}

// Adds `voice(t)` for `seconds` plus its release tail (five time constants),
// cut at the end of the piece, with a gain per side.
template <typename Voice>
void add_note(Stereo* out, double start_beat, double seconds, double tail, double gain_left,
              double gain_right, Voice voice)
{
    size_t first = frame_at(start_beat);
    size_t count = static_cast<size_t>((seconds + 5 * tail) * RATE);
    for (size_t i = 0; i < count && first + i < out->frames(); ++i) {
        double t = static_cast<double>(i) / RATE;
        double value = voice(t);
        out->left[first + i] += gain_left * value;
        out->right[first + i] += gain_right * value;
    }
}

// A warm pad voice: a few harmonics of a soft sawtooth, slow attack.
void add_pad_note(Stereo* out, int midi_note, double start_beat, double beats, double detune)
{
    double hz = note_hz(midi_note) * detune;
    double held = beats * BEAT_SECONDS;
    add_note(out, start_beat, held, 0.3, detune > 1 ? 0.6 : 1.0, detune > 1 ? 1.0 : 0.6, [=](double t) {
        double sum = 0;
        for (int harmonic = 1; harmonic <= 5; ++harmonic) {
            sum += std::sin(2 * PI * hz * harmonic * t) / (harmonic * harmonic);
        }
        return 0.045 * sum * envelope(t, 0.25, 0, held, 0.3);
    });
}

void add_bass_note(Stereo* out, int midi_note, double start_beat, double beats)
{
    double hz = note_hz(midi_note);
    double held = beats * BEAT_SECONDS - 0.05;
    add_note(out, start_beat, held, 0.06, 1.0, 1.0, [=](double t) {
        double tone = std::sin(2 * PI * hz * t) + 0.25 * std::sin(4 * PI * hz * t);
        return 0.2 * tone * (0.6 + 0.4 * std::exp(-t / 0.2)) * envelope(t, 0.01, 0, held, 0.06);
    });
}

// An electric-piano voice: a sine with a quickly fading bright overtone and a
// gentle decay; `gain_left`/`gain_right` place it, `level` scales it.
void add_piano_note(Stereo* out, int midi_note, double start_beat, double beats, double level,
                    double gain_left, double gain_right)
{
    double hz = note_hz(midi_note);
    double held = beats * BEAT_SECONDS;
    add_note(out, start_beat, held, 0.12, gain_left, gain_right, [=](double t) {
        double bright = std::exp(-t / 0.08);
        double tone = std::sin(2 * PI * hz * t + 1.2 * bright * std::sin(2 * PI * hz * t)) +
                      0.3 * bright * std::sin(6 * PI * hz * t);
        return level * tone * envelope(t, 0.004, 0.7, held, 0.12);
    });
}

void add_kick(Stereo* out, double start_beat)
{
    add_note(out, start_beat, 0.3, 0.0, 1.0, 1.0, [](double t) {
        double phase = 2 * PI * (50 * t + 70 * 0.04 * (1 - std::exp(-t / 0.04))); // 120 Hz falling to 50 Hz
        return 0.28 * std::sin(phase) * std::exp(-t / 0.09);
    });
}

// A shaker: noise from a fixed linear congruential sequence, high-passed.
void add_shaker(Stereo* out, double start_beat, uint32_t seed)
{
    uint32_t state = seed;
    double previous = 0;
    add_note(out, start_beat, 0.12, 0.0, 0.7, 1.0, [&](double t) {
        state = state * 1664525u + 1013904223u;
        double noise = static_cast<double>(state >> 8) / (1 << 23) - 1.0;
        double high = noise - previous;
        previous = noise;
        return 0.03 * high * std::exp(-t / 0.025);
    });
}

struct Note {
    double beat;
    double beats;
    int midi_note;
};

// The melody, four bars in C major (beats from the start of the piece).
const Note MELODY[] = {
    {0.0, 0.5, 67},  {0.5, 0.5, 72},  {1.0, 1.0, 76},  {2.0, 1.0, 79},  {3.0, 1.0, 76},  // C
    {4.0, 1.5, 81},  {5.5, 0.5, 79},  {6.0, 1.0, 76},  {7.0, 1.0, 72},                   // Am
    {8.0, 0.5, 77},  {8.5, 0.5, 76},  {9.0, 0.5, 77},  {9.5, 0.5, 81},  {10.0, 2.0, 84}, // F
    {12.0, 1.0, 83}, {13.0, 0.5, 81}, {13.5, 0.5, 79}, {14.0, 1.0, 74}, {15.0, 0.8, 71}, // G
};

struct Chord {
    int bass;
    int voices[3];
};

const Chord CHORDS[BARS] = {
    {48, {60, 64, 67}}, // C
    {45, {60, 64, 69}}, // Am
    {41, {60, 65, 69}}, // F
    {43, {59, 62, 67}}, // G
};

// Scales the piece so that its loudest sample reaches `peak` of full scale,
// with a short fade at the very end so that a restart does not click.
std::vector<int16_t> to_pcm(const Stereo& mix, double peak, int channels)
{
    double loudest = 1e-9;
    for (size_t i = 0; i < mix.frames(); ++i) {
        loudest = std::max({loudest, std::abs(mix.left[i]), std::abs(mix.right[i])});
    }
    double scale = peak * 32767 / loudest;
    size_t fade = RATE / 20; // 50 ms
    std::vector<int16_t> pcm;
    for (size_t i = 0; i < mix.frames(); ++i) {
        double gain =
            scale * std::min(1.0, static_cast<double>(mix.frames() - i) / static_cast<double>(fade));
        pcm.push_back(static_cast<int16_t>(std::lround(mix.left[i] * gain)));
        if (channels == 2) {
            pcm.push_back(static_cast<int16_t>(std::lround(mix.right[i] * gain)));
        }
    }
    return pcm;
}

std::vector<int16_t> render_music()
{
    Stereo mix(frame_at(BARS * BEATS_PER_BAR));
    for (int bar = 0; bar < BARS; ++bar) {
        double first = bar * BEATS_PER_BAR;
        const Chord& chord = CHORDS[bar];
        for (int voice : chord.voices) {
            add_pad_note(&mix, voice, first, BEATS_PER_BAR - 0.25, 1.002);
            add_pad_note(&mix, voice, first, BEATS_PER_BAR - 0.25, 0.998);
        }
        add_bass_note(&mix, chord.bass, first, 2);
        add_bass_note(&mix, chord.bass + 7, first + 2, 1.5); // the fifth
        add_bass_note(&mix, chord.bass + 12, first + 3.5, 0.5);
        for (int beat = 0; beat < BEATS_PER_BAR; ++beat) {
            if (beat % 2 == 0) {
                add_kick(&mix, first + beat);
            }
            add_shaker(&mix, first + beat + 0.5, static_cast<uint32_t>(bar * 8 + beat + 1));
        }
    }
    for (const Note& note : MELODY) {
        add_piano_note(&mix, note.midi_note, note.beat, note.beats, 0.16, 0.8, 1.0);
        // The echo, a beat and a half later on the other side; the echoes of
        // the last notes come round at the start, as they sound when the
        // piece loops.
        double echo = std::fmod(note.beat + 1.5, BARS * BEATS_PER_BAR);
        add_piano_note(&mix, note.midi_note, echo, note.beats, 0.05, 1.0, 0.4);
    }
    return to_pcm(mix, 0.45, 2);
}

std::vector<int16_t> render_chime()
{
    Stereo mix(static_cast<size_t>(0.7 * RATE));
    const double hz = note_hz(91); // G6
    const struct {
        double ratio, level, decay;
    } partials[] = {{1.0, 1.0, 0.22}, {2.0, 0.35, 0.12}, {2.76, 0.25, 0.07}, {5.4, 0.12, 0.03}};
    for (size_t i = 0; i < mix.frames(); ++i) {
        double t = static_cast<double>(i) / RATE;
        double sum = 0;
        for (const auto& partial : partials) {
            sum += partial.level * std::sin(2 * PI * hz * partial.ratio * t) * std::exp(-t / partial.decay);
        }
        mix.left[i] = sum * std::min(1.0, t / 0.002);
    }
    return to_pcm(mix, 0.4, 1);
}

std::vector<int16_t> render_tone()
{
    Stereo mix(RATE);
    for (size_t i = 0; i < mix.frames(); ++i) {
        double t = static_cast<double>(i) / RATE;
        double fade = std::min({1.0, t / 0.01, (1.0 - t) / 0.01});
        mix.left[i] = fade * std::sin(2 * PI * 440 * t);
        mix.right[i] = fade * std::sin(2 * PI * 660 * t);
    }
    return to_pcm(mix, 0.4, 2);
}

void put_le(std::vector<uint8_t>* bytes, uint32_t value, int count)
{
    for (int i = 0; i < count; ++i) {
        bytes->push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
}

bool write_wav(const std::string& path, const std::vector<int16_t>& samples, int channels)
{
    uint32_t data_bytes = static_cast<uint32_t>(samples.size() * 2);
    std::vector<uint8_t> bytes = {'R', 'I', 'F', 'F'};
    put_le(&bytes, 36 + data_bytes, 4);
    for (char c : std::string("WAVEfmt ")) {
        bytes.push_back(static_cast<uint8_t>(c));
    }
    put_le(&bytes, 16, 4);
    put_le(&bytes, 1, 2); // PCM
    put_le(&bytes, static_cast<uint32_t>(channels), 2);
    put_le(&bytes, RATE, 4);
    put_le(&bytes, static_cast<uint32_t>(RATE * 2 * channels), 4);
    put_le(&bytes, static_cast<uint32_t>(2 * channels), 2);
    put_le(&bytes, 16, 2);
    for (char c : std::string("data")) {
        bytes.push_back(static_cast<uint8_t>(c));
    }
    put_le(&bytes, data_bytes, 4);
    for (int16_t sample : samples) {
        put_le(&bytes, static_cast<uint16_t>(sample), 2);
    }
    FILE* file = fopen(path.c_str(), "wb");
    bool written = file && fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    if (!file || fclose(file) != 0 || !written) {
        fprintf(stderr, "music_synth: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    std::string piece = argc == 3 ? argv[1] : "";
    if (piece == "music") {
        return write_wav(argv[2], render_music(), 2) ? 0 : 1;
    }
    if (piece == "chime") {
        return write_wav(argv[2], render_chime(), 1) ? 0 : 1;
    }
    if (piece == "tone") {
        return write_wav(argv[2], render_tone(), 2) ? 0 : 1;
    }
    fprintf(stderr, "usage: music_synth music|chime|tone OUT.wav\n");
    return 2;
}
