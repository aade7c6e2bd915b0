// Synthesises the game's sound effects as 16-bit mono WAV files. The output is the same on every
// run: the noise comes from a fixed-seed generator of our own and nothing reads the clock.
//
//   synth_sounds <folder>     writes engine_idle/low/high.wav, air_brake.wav, collision.wav,
//                             shutter.wav, mission_start.wav, mission_complete.wav,
//                             purchase.wav, purchase_failed.wav

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/audio/wav_codec.h"
#include "platform/core/files.h"

namespace {

constexpr int kRate = 48000;
constexpr double kPi = 3.14159265358979323846;

// xorshift64*: the same numbers on every machine.
class Noise {
  public:
    explicit Noise(uint64_t seed) : state_(seed ? seed : 1) {}
    // Uniform in [-1, 1).
    double Next() {
        state_ ^= state_ >> 12;
        state_ ^= state_ << 25;
        state_ ^= state_ >> 27;
        const uint64_t v = state_ * 2685821657736338717ULL;
        return static_cast<double>(v >> 11) / 4503599627370496.0 - 1.0;
    }

  private:
    uint64_t state_;
};

using Buffer = std::vector<double>;

// One-pole low-pass coefficient for a corner frequency.
double LowPassCoefficient(double hz) {
    return 1.0 - std::exp(-2.0 * kPi * hz / kRate);
}

// Low-passed noise that wraps around the buffer without a seam: the filter runs round the loop
// twice and keeps the second pass, whose start continues from the end.
Buffer LoopedNoise(size_t frames, double corner_hz, uint64_t seed) {
    Noise noise(seed);
    Buffer white(frames);
    for (double& w : white)
        w = noise.Next();
    const double a = LowPassCoefficient(corner_hz);
    Buffer out(frames);
    double y = 0;
    for (int pass = 0; pass < 2; ++pass)
        for (size_t i = 0; i < frames; ++i)
            out[i] = y += a * (white[i] - y);
    return out;
}

void Normalise(Buffer& b, double peak) {
    double m = 0;
    for (double x : b)
        m = std::max(m, std::fabs(x));
    if (m > 0)
        for (double& x : b)
            x *= peak / m;
}

struct EngineTone {
    int base_hz;    // firing frequency, a whole number of cycles per second
    int harmonics;  // partials 1..harmonics
    double tilt;    // partial k has amplitude 1 / k^tilt
    int chug_hz;    // slow amplitude wobble
    double chug_depth;
    double noise;     // share of noise in the mix
    double noise_hz;  // its colour
    uint64_t seed;
};

// One second of an engine: whole cycles of every partial, so the clip loops seamlessly.
Buffer EngineLoop(const EngineTone& tone) {
    const size_t frames = kRate;
    Buffer out(frames, 0.0);
    Noise phases(tone.seed);
    for (int k = 1; k <= tone.harmonics; ++k) {
        const double f = static_cast<double>(tone.base_hz) * k;
        if (f > kRate * 0.45)
            break;
        // Odd partials a little stronger: the rough timbre of a diesel.
        const double amp = (k % 2 ? 1.0 : 0.6) / std::pow(k, tone.tilt);
        const double phase = (phases.Next() + 1.0) * kPi;
        for (size_t i = 0; i < frames; ++i)
            out[i] += amp * std::sin(2.0 * kPi * f * static_cast<double>(i) / kRate + phase);
    }
    Normalise(out, 1.0);
    const Buffer hiss = LoopedNoise(frames, tone.noise_hz, tone.seed * 7919 + 1);
    double hiss_peak = 0;
    for (double x : hiss)
        hiss_peak = std::max(hiss_peak, std::fabs(x));
    for (size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double wobble =
            1.0 - tone.chug_depth * 0.5 * (1.0 + std::sin(2.0 * kPi * tone.chug_hz * t));
        out[i] = wobble * ((1.0 - tone.noise) * out[i] + tone.noise * hiss[i] / hiss_peak);
    }
    Normalise(out, 0.8);
    return out;
}

// A burst of bright noise from the brake valve, dying away.
Buffer AirBrake() {
    const size_t frames = static_cast<size_t>(kRate * 0.9);
    Noise noise(0xA1B2C3D4ULL);
    Buffer out(frames);
    const double lp = LowPassCoefficient(9000.0);
    const double hp = LowPassCoefficient(1800.0);
    double low = 0, band = 0;
    for (size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double x = noise.Next();
        band += lp * (x - band);   // below 9 kHz
        low += hp * (band - low);  // below 1.8 kHz, taken away
        const double attack = std::min(1.0, t / 0.008);
        const double body = std::exp(-t / 0.28);
        const double burst = 0.8 * std::exp(-t / 0.05);
        const double tail = std::min(1.0, (0.9 - t) / 0.05);  // ends at zero
        out[i] = (band - low) * attack * (body + burst) * std::max(0.0, tail);
    }
    Normalise(out, 0.7);
    return out;
}

// A heavy low thump with a short crunch and a metallic ring.
Buffer Collision() {
    const size_t frames = static_cast<size_t>(kRate * 0.5);
    Noise noise(0x5EED0FC0FFEEULL);
    Buffer out(frames);
    const double lp = LowPassCoefficient(1200.0);
    double crunch = 0, phase = 0;
    const double ring[][2] = {{311.0, 0.25}, {487.0, 0.18}, {733.0, 0.12}, {1129.0, 0.07}};
    for (size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double f = 45.0 + 50.0 * std::exp(-t / 0.06);  // falls from 95 Hz to 45 Hz
        phase += 2.0 * kPi * f / kRate;
        const double thump = std::sin(phase) * std::exp(-t / 0.13);
        crunch += lp * (noise.Next() - crunch);
        double metal = 0;
        for (const auto& r : ring)
            metal += r[1] * std::sin(2.0 * kPi * r[0] * t) * std::exp(-t / 0.07);
        const double attack = std::min(1.0, t / 0.002);
        const double tail = std::min(1.0, (0.5 - t) / 0.03);
        out[i] =
            attack * std::max(0.0, tail) * (thump + 2.5 * crunch * std::exp(-t / 0.035) + metal);
    }
    Normalise(out, 0.9);
    return out;
}

// A camera shutter: two sharp mechanical clicks (the shutter opening, then closing), each a
// bright noise snap with a short metallic ring.
Buffer Shutter() {
    const size_t frames = static_cast<size_t>(kRate * 0.2);
    Noise noise(0x5A77E12ULL);
    Buffer out(frames, 0.0);
    const double hp = LowPassCoefficient(2500.0);
    double low = 0;
    const double clicks[][2] = {{0.0, 1.0}, {0.085, 0.75}};
    for (size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double x = noise.Next();
        low += hp * (x - low);
        const double bright = x - low;  // above 2.5 kHz
        for (const auto& c : clicks) {
            const double u = t - c[0];
            if (u < 0)
                continue;
            const double snap = bright * std::exp(-u / 0.004);
            const double ring = 0.4 * std::sin(2.0 * kPi * 3100.0 * u) * std::exp(-u / 0.012);
            out[i] += c[1] * std::min(1.0, u / 0.0005) * (snap + ring);
        }
        out[i] *= std::max(0.0, std::min(1.0, (0.2 - t) / 0.01));  // ends at zero
    }
    Normalise(out, 0.8);
    return out;
}

// Bell-like notes one after another: each a few partials dying away, overlapping the next.
Buffer Chime(const std::vector<double>& notes_hz, double step_s, double decay_s, double length_s) {
    const size_t frames = static_cast<size_t>(kRate * length_s);
    Buffer out(frames, 0.0);
    const double partials[][2] = {{1.0, 1.0}, {2.0, 0.35}, {3.0, 0.15}, {4.2, 0.08}};
    for (size_t n = 0; n < notes_hz.size(); ++n) {
        const size_t start = static_cast<size_t>(kRate * step_s * static_cast<double>(n));
        for (size_t i = start; i < frames; ++i) {
            const double t = static_cast<double>(i - start) / kRate;
            const double attack = std::min(1.0, t / 0.004);
            double v = 0;
            for (const auto& p : partials)
                v += p[1] * std::sin(2.0 * kPi * notes_hz[n] * p[0] * t) *
                     std::exp(-t * p[0] / decay_s);
            out[i] += attack * v;
        }
    }
    for (size_t i = 0; i < frames; ++i) {
        const double left = static_cast<double>(frames - i) / kRate;
        out[i] *= std::min(1.0, left / 0.05);  // ends at zero
    }
    Normalise(out, 0.8);
    return out;
}

bool Write(const std::filesystem::path& folder, const char* name, const Buffer& samples) {
    const std::vector<float> f(samples.begin(), samples.end());
    const std::string bytes = engine::EncodeWavPcm16(f.data(), f.size(), 1, kRate);
    std::string error;
    if (!engine::WriteFileAtomic(folder / name, bytes, &error)) {
        std::fprintf(stderr, "synth_sounds: %s: %s\n", name, error.c_str());
        return false;
    }
    std::printf("%s: %zu frames, %zu bytes\n", name, f.size(), bytes.size());
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: synth_sounds <output folder>\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::string error;
    if (!engine::EnsureFolder(folder, &error)) {
        std::fprintf(stderr, "synth_sounds: %s\n", error.c_str());
        return 1;
    }
    const EngineTone idle{40, 40, 0.9, 10, 0.25, 0.10, 900.0, 11};
    const EngineTone low{80, 36, 0.8, 20, 0.15, 0.12, 1500.0, 23};
    const EngineTone high{150, 32, 0.7, 50, 0.10, 0.18, 3000.0, 37};
    bool ok = Write(folder, "engine_idle.wav", EngineLoop(idle));
    ok = Write(folder, "engine_low.wav", EngineLoop(low)) && ok;
    ok = Write(folder, "engine_high.wav", EngineLoop(high)) && ok;
    ok = Write(folder, "air_brake.wav", AirBrake()) && ok;
    ok = Write(folder, "collision.wav", Collision()) && ok;
    ok = Write(folder, "shutter.wav", Shutter()) && ok;
    // Accepted: two rising notes (G5, C6). Delivered: a bright major arpeggio up to C7.
    ok = Write(folder, "mission_start.wav", Chime({784.0, 1046.5}, 0.11, 0.35, 0.8)) && ok;
    ok = Write(folder, "mission_complete.wav",
               Chime({1046.5, 1318.5, 1568.0, 2093.0}, 0.09, 0.45, 1.3)) &&
         ok;
    // Bought: a quick bright sparkle (G6, C7, E7). Refused: two low falling notes (G4, E-flat 4).
    ok = Write(folder, "purchase.wav", Chime({1568.0, 2093.0, 2637.0}, 0.06, 0.3, 0.9)) && ok;
    ok = Write(folder, "purchase_failed.wav", Chime({392.0, 311.1}, 0.16, 0.22, 0.65)) && ok;
    return ok ? 0 : 1;
}
