// Music generator: composes the show's soundtrack at 123 bpm, 272 bars (about 531 s),
// and writes it as MP3 to <generated>/run/pellorind.mp3. Deterministic: no clock, no
// system random numbers.
//
// The piece is rendered one bar at a time: every note that starts in the bar is synthesised
// into an accumulator that reaches a few seconds past the bar, so releases spill into the
// next bars. Voices: kick, snare, hi-hat, bass, pad, arpeggio (through a stereo echo) and
// a lead; the arrangement changes every 16 bars.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <numbers>
#include <string>
#include <vector>

#include "platform/audio.h"
#include "platform/audio_file.h"

namespace {

constexpr int RATE = 44100;
constexpr double BPM = 123.0;
constexpr double BEAT = 60.0 / BPM;                // seconds
constexpr double BAR = 4 * BEAT;
constexpr int SECTION_BARS = 16;
constexpr int SECTIONS = 17;
constexpr int BARS = SECTIONS * SECTION_BARS;      // 272 bars, 530.7 s
constexpr int TAIL = 5 * RATE / 2;  // longest spill past a bar: a lead note late in its phrase
constexpr double TWO_PI = 2.0 * std::numbers::pi;

// Which voices play in a section.
struct Arrangement {
    bool kick, snare, hats16, hats8, bass, bass8, pad, arp, lead, half_time;
    int progression;  // 0 or 1
};

constexpr Arrangement ARRANGEMENT[SECTIONS] = {
    // kick snare hats16 hats8 bass bass8 pad  arp    lead  half  prog
    {false, false, false, true, false, false, true, false, false, false, 0},  // intro
    {true, false, false, true, true, false, true, false, false, false, 0},    // build
    {true, true, true, false, true, true, true, true, false, false, 0},       // main A
    {true, true, true, false, true, true, true, true, true, false, 0},        // main A, lead
    {false, false, false, false, false, false, true, true, true, false, 0},   // break
    {true, false, false, true, true, true, false, true, false, false, 1},     // build B
    {true, true, true, false, true, true, true, true, false, false, 1},       // main B
    {true, true, true, false, true, true, true, true, true, false, 1},        // main B, lead
    {false, false, false, false, false, false, true, true, false, false, 1},  // breakdown
    {true, true, true, false, true, true, true, true, false, false, 0},       // main A
    {true, true, true, false, true, true, true, true, true, false, 0},        // main A, lead
    {true, true, false, true, true, false, true, false, false, true, 1},      // half time
    {true, true, true, false, true, true, true, true, false, false, 1},       // main B
    {true, true, true, false, true, true, true, true, true, false, 1},        // main B, lead
    {false, false, false, false, false, false, true, true, false, false, 0},  // break
    {true, true, true, false, true, true, true, true, true, false, 0},        // finale
    {false, false, false, true, false, false, true, true, false, false, 0},   // outro
};

// Four-bar chord cycles in A minor, MIDI notes of each chord (root first).
constexpr int CHORDS[2][4][3] = {
    {{57, 60, 64}, {53, 57, 60}, {48, 52, 55}, {55, 59, 62}},  // Am F C G
    {{53, 57, 60}, {55, 59, 62}, {52, 55, 59}, {57, 60, 64}},  // F G Em Am
};
constexpr int SCALE[7] = {0, 2, 3, 5, 7, 8, 10};  // natural minor steps from A

double note_hz(double midi) { return 440.0 * std::pow(2.0, (midi - 69.0) / 12.0); }

// A small deterministic generator (xorshift32).
struct Noise {
    uint32_t state;
    float next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return static_cast<float>(state) / 2147483648.0f - 1.0f;
    }
};

// Band-limited saw step correction (polyBLEP).
double blep(double t, double dt) {
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0;
    }
    if (t > 1.0 - dt) {
        t = (t - 1.0) / dt;
        return t * t + t + t + 1.0;
    }
    return 0.0;
}

struct Canvas {
    std::vector<float> left, right;      // main bus
    std::vector<float> echo_l, echo_r;   // arpeggio bus, sent through the echo
    int64_t origin = 0;                  // song frame of index 0

    explicit Canvas(size_t size) : left(size), right(size), echo_l(size), echo_r(size) {}

    // Adds a left and a right value at song frame `at` to the main bus.
    void add_stereo(int64_t at, float l, float r) {
        const int64_t i = at - origin;
        if (i < 0 || i >= static_cast<int64_t>(left.size())) return;
        left[i] += l;
        right[i] += r;
    }

    // Adds v at song frame `at` with a pan of -1..1 into the chosen bus.
    void add(int64_t at, float v, float pan, bool echo) {
        const int64_t i = at - origin;
        if (i < 0 || i >= static_cast<int64_t>(left.size())) return;
        const float l = v * (1.0f - pan) * 0.5f, r = v * (1.0f + pan) * 0.5f;
        if (echo) {
            echo_l[i] += l;
            echo_r[i] += r;
        } else {
            left[i] += l;
            right[i] += r;
        }
    }
};

int64_t frame_of(double seconds) { return static_cast<int64_t>(std::llround(seconds * RATE)); }

// One cycle of a waveform, read with linear interpolation: keeps the per-sample work to a
// table read, so the generator stays quick in sanitizer builds too.
struct Wave {
    static constexpr int SIZE = 2048;
    float table[SIZE + 1];
    template <typename F>
    explicit Wave(F shape) {
        for (int i = 0; i <= SIZE; ++i) table[i] = static_cast<float>(shape(TWO_PI * i / SIZE));
    }
    // phase in cycles, 0..1
    float at(double phase) const {
        const double x = phase * SIZE;
        const int i = static_cast<int>(x);
        const float f = static_cast<float>(x - i);
        return table[i] + (table[i + 1] - table[i]) * f;
    }
};

const Wave SINE([](double x) { return std::sin(x); });
const Wave PLUCK([](double x) { return std::sin(x) + 0.3 * std::sin(3 * x) + 0.12 * std::sin(5 * x); });
const Wave LEAD([](double x) { return std::sin(x) + 0.25 * std::sin(2 * x) + 0.1 * std::sin(3 * x); });

// Per-sample factor of an envelope falling as exp(-rate * t).
double decay_factor(double rate) { return std::exp(-rate / RATE); }

void advance(double& phase, double cycles) {
    phase += cycles;
    phase -= std::floor(phase);
}

void kick(Canvas& c, double t0, float gain) {
    const int64_t start = frame_of(t0);
    double phase = 0, env = 1, sweep = 110;
    const double env_k = decay_factor(7.0), sweep_k = decay_factor(28.0);
    for (int i = 0; i < RATE * 35 / 100; ++i) {
        advance(phase, (48.0 + sweep) / RATE);
        sweep *= sweep_k;
        env *= env_k;
        const double click = std::min(1.0, i / 22.0);
        c.add(start + i, static_cast<float>(gain * env * click * SINE.at(phase)), 0.0f, false);
    }
}

void snare(Canvas& c, double t0, float gain, Noise& noise) {
    const int64_t start = frame_of(t0);
    float low = 0;
    double phase = 0, body = 0.45, hiss = 0.7;
    const double body_k = decay_factor(30.0), hiss_k = decay_factor(16.0);
    for (int i = 0; i < RATE / 4; ++i) {
        const float n = noise.next();
        low += 0.35f * (n - low);
        advance(phase, 185.0 / RATE);
        const double v = body * SINE.at(phase) + hiss * (n - low);
        body *= body_k;
        hiss *= hiss_k;
        c.add(start + i, static_cast<float>(gain * v), 0.1f, false);
    }
}

void hat(Canvas& c, double t0, float gain, bool open, Noise& noise) {
    const int64_t start = frame_of(t0);
    const double env_k = decay_factor(open ? 14.0 : 55.0);
    double env = gain;
    float previous = 0;
    for (int i = 0; i < RATE / (open ? 4 : 12); ++i) {
        const float n = noise.next();
        const float high = n - previous;  // first difference: the top of the spectrum
        previous = n;
        c.add(start + i, static_cast<float>(env * high), -0.3f, false);
        env *= env_k;
    }
}

// A saw through a one-pole low-pass whose cutoff follows the envelope.
void bass(Canvas& c, double t0, double length, int midi, float gain) {
    const int64_t start = frame_of(t0);
    const double hz = note_hz(midi), dt = hz / RATE;
    const int frames = static_cast<int>((length + 0.06) * RATE);
    const int release_at = static_cast<int>(length * RATE);
    const double sweep_k = decay_factor(14.0), body_k = decay_factor(10.0);
    double phase = 0, low = 0, sweep = 1, body = 1;
    for (int i = 0; i < frames; ++i) {
        const double saw = 2.0 * phase - 1.0 - blep(phase, dt);
        phase += dt;
        if (phase >= 1.0) phase -= 1.0;
        // Filter coefficient 1 - exp(-2 pi fc / rate), near enough linear at these cutoffs.
        const double cutoff = 180.0 + 1400.0 * sweep;
        low += (TWO_PI * cutoff / RATE) * (saw - low);
        sweep *= sweep_k;
        body *= body_k;
        double env = std::min(1.0, i / 110.0) * (0.75 + 0.25 * body);
        if (i > release_at) env *= std::max(0.0, 1.0 - static_cast<double>(i - release_at) / (0.06 * RATE));
        c.add(start + i, static_cast<float>(gain * env * low), 0.0f, false);
    }
}

// Two detuned saws per chord note, slow attack and release, gently filtered. The six
// oscillators run in one loop so each frame is written once.
void pad(Canvas& c, double t0, double length, const int* chord, float gain) {
    constexpr int OSCILLATORS = 6;
    const int64_t start = frame_of(t0);
    const int frames = static_cast<int>((length + 1.2) * RATE);
    const int release_at = static_cast<int>(length * RATE);
    const double attack = 0.35 * RATE, release_k = decay_factor(4.0);
    const double coefficient = 1.0 - std::exp(-TWO_PI * 1100.0 / RATE);
    double phase[OSCILLATORS], dt[OSCILLATORS], low[OSCILLATORS], left[OSCILLATORS], right[OSCILLATORS];
    for (int o = 0; o < OSCILLATORS; ++o) {
        const int n = o / 2, d = o % 2;
        dt[o] = note_hz(chord[n] + (n == 0 ? 0 : 12)) * (d == 0 ? 0.9985 : 1.0015) / RATE;
        phase[o] = 0.37 * n + 0.5 * d;
        low[o] = 0;
        const double pan = (n - 1) * 0.35 + (d == 0 ? -0.2 : 0.2);
        left[o] = (1.0 - pan) * 0.5;
        right[o] = (1.0 + pan) * 0.5;
    }
    double env = 0;
    for (int i = 0; i < frames; ++i) {
        if (i < attack) {
            env = i / attack;
        } else if (i > release_at) {
            env *= release_k;
        }
        double l = 0, r = 0;
        for (int o = 0; o < OSCILLATORS; ++o) {
            const double saw = 2.0 * phase[o] - 1.0 - blep(phase[o], dt[o]);
            phase[o] += dt[o];
            if (phase[o] >= 1.0) phase[o] -= 1.0;
            low[o] += coefficient * (saw - low[o]);
            l += left[o] * low[o];
            r += right[o] * low[o];
        }
        c.add_stereo(start + i, static_cast<float>(gain * env * l), static_cast<float>(gain * env * r));
    }
}

// A plucked tone, to the echo bus.
void pluck(Canvas& c, double t0, int midi, float gain, float pan) {
    const int64_t start = frame_of(t0);
    const double cycles = note_hz(midi) / RATE, env_k = decay_factor(7.5);
    double phase = 0, env = gain;
    for (int i = 0; i < RATE * 45 / 100; ++i) {
        const double attack = std::min(1.0, i / 44.0);
        c.add(start + i, static_cast<float>(attack * env * PLUCK.at(phase)), pan, true);
        advance(phase, cycles);
        env *= env_k;
    }
}

// A soft lead with vibrato.
void lead(Canvas& c, double t0, double length, int midi, float gain) {
    const int64_t start = frame_of(t0);
    const double cycles = note_hz(midi) / RATE;
    const int frames = static_cast<int>((length + 0.25) * RATE);
    const int release_at = static_cast<int>(length * RATE);
    const double body_k = decay_factor(6.0), release_k = decay_factor(16.0);
    double phase = 0, vibrato_phase = 0, body = 1, release = 1;
    for (int i = 0; i < frames; ++i) {
        const double depth = 0.004 * std::min(1.0, i / (RATE / 3.0));
        advance(phase, cycles * (1.0 + depth * SINE.at(vibrato_phase)));
        advance(vibrato_phase, 5.2 / RATE);
        body *= body_k;
        if (i > release_at) release *= release_k;
        const double env = std::min(1.0, i / 735.0) * (0.7 + 0.3 * body) * release;
        c.add(start + i, static_cast<float>(gain * env * LEAD.at(phase)), 0.15f, false);
    }
}

// The lead's note nearest to a scale degree (0 = A4), in A minor.
int degree_note(int degree) {
    const int octave = degree >= 0 ? degree / 7 : -((-degree + 6) / 7);
    return 69 + 12 * octave + SCALE[degree - 7 * octave];
}

// Rhythms of two-bar lead phrases: onsets and lengths in eighth notes.
struct Phrase {
    int count;
    int onset[8];
    int length[8];
};
constexpr Phrase PHRASES[4] = {
    {6, {0, 2, 3, 6, 8, 12}, {2, 1, 3, 2, 4, 4}},
    {7, {0, 1, 2, 4, 7, 8, 10}, {1, 1, 2, 3, 1, 2, 6}},
    {5, {0, 3, 6, 8, 11}, {3, 3, 2, 3, 5}},
    {8, {0, 2, 4, 5, 6, 8, 10, 12}, {2, 2, 1, 1, 2, 2, 2, 4}},
};

void compose_bar(Canvas& c, int bar, Noise& noise) {
    const int section = bar / SECTION_BARS, in_section = bar % SECTION_BARS;
    const Arrangement& a = ARRANGEMENT[section];
    const int* chord = CHORDS[a.progression][bar % 4];
    const double t0 = bar * BAR, eighth = BEAT / 2, sixteenth = BEAT / 4;
    const bool last_bar = in_section == SECTION_BARS - 1;
    const bool fill = last_bar && a.snare;
    // The outro fades over its last eight bars.
    const float fade = section == SECTIONS - 1 ? std::clamp((SECTION_BARS - in_section) / 8.0f, 0.0f, 1.0f) : 1.0f;

    for (int beat = 0; beat < 4; ++beat) {
        const double tb = t0 + beat * BEAT;
        if (a.kick && (!a.half_time || beat % 2 == 0)) kick(c, tb, 0.85f);
        const bool backbeat = a.half_time ? beat == 2 : beat % 2 == 1;
        if (a.snare && backbeat && !(fill && beat == 3)) snare(c, tb, 0.42f, noise);
    }
    if (fill) {
        for (int s = 0; s < 4; ++s) snare(c, t0 + 3 * BEAT + s * sixteenth, 0.18f + 0.07f * s, noise);
    }
    if (a.hats16) {
        for (int s = 0; s < 16; ++s) {
            const float accent = s % 4 == 2 ? 0.16f : 0.08f;
            hat(c, t0 + s * sixteenth, accent, s % 8 == 6, noise);
        }
    } else if (a.hats8) {
        for (int e = 0; e < 8; ++e) hat(c, t0 + e * eighth, (e % 2 ? 0.13f : 0.06f) * fade, false, noise);
    }
    if (a.bass) {
        const int root = chord[0] - 24;
        if (a.bass8) {
            constexpr int octave_jump[8] = {0, 0, 12, 0, 0, 12, 0, 7};
            for (int e = 0; e < 8; ++e) bass(c, t0 + e * eighth, eighth * 0.8, root + octave_jump[e], 0.34f);
        } else {
            for (int beat = 0; beat < 4; ++beat) bass(c, t0 + beat * BEAT, BEAT * 0.9, root, 0.34f);
        }
    }
    if (a.pad) pad(c, t0, BAR, chord, 0.065f * fade);
    if (a.arp) {
        // Up and down the chord over two octaves, one note a sixteenth.
        constexpr int pattern[16] = {0, 1, 2, 3, 4, 5, 4, 3, 0, 1, 2, 3, 5, 4, 3, 1};
        for (int s = 0; s < 16; ++s) {
            const int k = pattern[(s + 3 * (bar / 8)) % 16];
            const int midi = chord[k % 3] + 12 * (k / 3) + 12;
            const float gain = (s % 4 == 0 ? 0.13f : 0.09f) * fade;
            pluck(c, t0 + s * sixteenth, midi, gain, s % 2 ? 0.4f : -0.4f);
        }
    }
    if (a.lead && bar % 2 == 0) {
        // A two-bar phrase: rhythm chosen by the bar, pitches a walk over the scale that
        // lands on chord tones on strong onsets.
        const Phrase& p = PHRASES[(bar / 2 + section) % 4];
        int degree = 2 + (bar / 4) % 3;
        uint32_t walk = 0x9e3779b9u * static_cast<uint32_t>(bar + 1);
        for (int n = 0; n < p.count; ++n) {
            walk = walk * 1664525u + 1013904223u;
            const int step = static_cast<int>((walk >> 24) % 5) - 2;
            degree = std::clamp(degree + step, -2, 9);
            int midi = degree_note(degree);
            const int* harmony = CHORDS[a.progression][(bar + p.onset[n] / 8) % 4];
            if (p.onset[n] % 4 == 0) {
                // Strong onset: move to the nearest chord tone.
                int best = midi, distance = 99;
                for (int k = 0; k < 3; ++k) {
                    for (int octave = 0; octave <= 2; ++octave) {
                        const int candidate = harmony[k] + 12 * octave;
                        if (std::abs(candidate - midi) < distance) {
                            distance = std::abs(candidate - midi);
                            best = candidate;
                        }
                    }
                }
                midi = best;
            }
            lead(c, t0 + p.onset[n] * eighth, p.length[n] * eighth * 0.9, midi, 0.12f);
        }
    }
}

// Feedback echo of three sixteenths, left and right crossed.
struct Echo {
    std::vector<float> l, r;
    size_t at = 0;
    Echo() : l(static_cast<size_t>(3 * BEAT / 4 * RATE)), r(l.size()) {}
    void process(float in_l, float in_r, float* out_l, float* out_r) {
        const float dl = l[at], dr = r[at];
        l[at] = in_l + 0.38f * dr;
        r[at] = in_r + 0.38f * dl;
        at = (at + 1) % l.size();
        *out_l = in_l + 0.45f * dl;
        *out_r = in_r + 0.45f * dr;
    }
};

float soft_clip(float x) {
    if (x > 0.9f) return 0.9f + 0.1f * std::tanh((x - 0.9f) * 10.0f);
    if (x < -0.9f) return -0.9f + 0.1f * std::tanh((x + 0.9f) * 10.0f);
    return x;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: velmora_musicgen <generated folder>\n");
        return 2;
    }
    const std::filesystem::path folder = std::filesystem::path(argv[1]) / "run";
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    const std::string final_path = (folder / "pellorind.mp3").string();
    const std::string temporary = final_path + ".part";

    AudioFileWriter* writer = audio_file_create(temporary.c_str(), AudioFileKind::mp3, RATE, 2);
    if (!writer) {
        std::fprintf(stderr, "velmora_musicgen: %s\n", audio_last_error());
        return 1;
    }
    const size_t bar_frames_max = static_cast<size_t>(BAR * RATE) + 2;
    Canvas canvas(bar_frames_max + TAIL);
    Noise noise{0x12345678u};
    Echo echo;
    std::vector<float> out(2 * bar_frames_max);
    bool ok = true;
    for (int bar = 0; bar < BARS && ok; ++bar) {
        compose_bar(canvas, bar, noise);
        const int64_t end = frame_of((bar + 1) * BAR);
        const size_t frames = static_cast<size_t>(end - canvas.origin);
        for (size_t i = 0; i < frames; ++i) {
            float l, r;
            echo.process(canvas.echo_l[i], canvas.echo_r[i], &l, &r);
            out[2 * i] = soft_clip(canvas.left[i] + l);
            out[2 * i + 1] = soft_clip(canvas.right[i] + r);
        }
        ok = audio_file_write(writer, out.data(), frames);
        // Keep the spill of the notes for the following bars.
        for (std::vector<float>* bus : {&canvas.left, &canvas.right, &canvas.echo_l, &canvas.echo_r}) {
            std::copy(bus->begin() + static_cast<std::ptrdiff_t>(frames), bus->end(), bus->begin());
            std::fill(bus->end() - static_cast<std::ptrdiff_t>(frames), bus->end(), 0.0f);
        }
        canvas.origin = end;
    }
    // Let the echo ring out for one more bar of silence.
    if (ok) {
        const size_t frames = static_cast<size_t>(BAR * RATE);
        for (size_t i = 0; i < frames; ++i) {
            float l, r;
            echo.process(0.0f, 0.0f, &l, &r);
            out[2 * i] = l;
            out[2 * i + 1] = r;
        }
        ok = audio_file_write(writer, out.data(), frames);
    }
    if (!audio_file_close(writer) || !ok) {
        std::fprintf(stderr, "velmora_musicgen: can't write %s: %s\n", temporary.c_str(), audio_last_error());
        std::filesystem::remove(temporary, error);
        return 1;
    }
    std::filesystem::rename(temporary, final_path, error);
    if (error) {
        std::fprintf(stderr, "velmora_musicgen: can't rename to %s: %s\n", final_path.c_str(), error.message().c_str());
        return 1;
    }
    return 0;
}
