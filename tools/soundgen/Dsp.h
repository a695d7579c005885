#pragma once
// Small synthesis toolkit for the sound generator: oscillators, filters, envelopes and the
// finishing steps every clip goes through. Times are in seconds, frequencies in Hz, samples
// are floats in [-1, 1] until the clip is written.

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace soundgen {

inline constexpr int kRate = 44100;
inline constexpr double kPi = 3.14159265358979323846;
inline constexpr double kTwoPi = 2.0 * kPi;

struct Clip {
    std::vector<float> samples;
    int sampleRate = kRate;
};

// Our own generator: the standard distributions differ between libraries, and the files must
// come out byte for byte the same everywhere.
class Rng {
public:
    explicit Rng(std::uint64_t seed) : m_State(seed) {}
    std::uint64_t NextU64();
    double Uniform();  // [0, 1)
    double Bipolar();  // [-1, 1)
    double Range(double lo, double hi) { return lo + (hi - lo) * Uniform(); }

private:
    std::uint64_t m_State;
};

double MidiToHz(double midi);
double DbToGain(double db);
int ToSamples(double seconds, int rate = kRate);

// Band-limited where it matters (saw, square) so high notes do not alias into a hiss.
enum class Wave { Sine, Triangle, Saw, Square };

class Oscillator {
public:
    explicit Oscillator(Wave wave, double phase01 = 0.0) : m_Wave(wave), m_Phase(phase01) {}
    float Next(double freqHz, int rate = kRate);
    double pulseWidth = 0.5;

private:
    Wave m_Wave;
    double m_Phase;
};

// Topology-preserving state-variable filter: stays stable while its cutoff is swept per sample.
class Svf {
public:
    struct Out {
        float low, band, high;
    };
    Out Process(float x, double cutoffHz, double q, int rate = kRate);
    float Low(float x, double cutoffHz, double q = 0.707, int rate = kRate) { return Process(x, cutoffHz, q, rate).low; }
    float Band(float x, double cutoffHz, double q = 0.707, int rate = kRate) { return Process(x, cutoffHz, q, rate).band; }
    float High(float x, double cutoffHz, double q = 0.707, int rate = kRate) { return Process(x, cutoffHz, q, rate).high; }

private:
    double m_Ic1 = 0.0;
    double m_Ic2 = 0.0;
};

class OnePole {
public:
    float Low(float x, double cutoffHz, int rate = kRate);
    float High(float x, double cutoffHz, int rate = kRate) { return x - Low(x, cutoffHz, rate); }

private:
    double m_State = 0.0;
};

// Gate-style envelope: attack and decay towards sustain while held, then a release that reaches
// exactly zero after releaseSec, so a note's length is known and can be wrapped in a loop.
struct Adsr {
    double attackSec = 0.005;
    double decaySec = 0.1;
    double sustain = 0.7;
    double releaseSec = 0.1;
    double At(double t, double gateSec) const;
    double TotalSec(double gateSec) const { return gateSec + releaseSec; }
};

// A decaying sine partial, the building block of bells, bars and other struck things.
struct Mode {
    double freqHz;
    double amp;
    double decaySec;
};

// Sum of modes starting at startSec, each with a 1 ms attack so the strike never clicks.
void AddModes(std::vector<float>& dst, double startSec, std::span<const Mode> modes, double gain, int rate = kRate);

// A value that changes over a sound's own time (seconds since it started).
using Curve = std::function<double(double t)>;
Curve Constant(double value);
// Exponential glide from one value to another over sec, then holding; right for pitch and cutoff.
Curve Glide(double from, double to, double sec);

// Struck-object envelope: a short linear attack, then an exponential decay.
Curve Hit(double attackSec, double decaySec);

// An oscillator note: frequency follows freqHz, loudness follows env held for gateSec.
void AddTone(std::vector<float>& dst, double startSec, double gateSec, const Adsr& env, Wave wave,
             const Curve& freqHz, double gain, int rate = kRate);

enum class Pass { Low, Band, High };

// Filtered white noise lasting durSec, shaped by env (which is sampled on the sound's own time).
void AddNoise(std::vector<float>& dst, double startSec, double durSec, Rng& rng, const Curve& env,
              Pass pass, const Curve& cutoffHz, double q, double gain, int rate = kRate);

// Buffer helpers.
std::vector<float> Silence(double seconds, int rate = kRate);
void MixInto(std::vector<float>& dst, const std::vector<float>& src, double startSec, double gain, int rate = kRate);

// Finishing: remove DC, fade the ends, peak-normalise. Used for one-shot effects.
void RemoveDc(std::vector<float>& x, double cutoffHz = 15.0, int rate = kRate);
void Fade(std::vector<float>& x, double inMs, double outMs, int rate = kRate);
void Normalise(std::vector<float>& x, double peakDb);
Clip FinishEffect(std::vector<float> x, double fadeInMs = 3.0, double fadeOutMs = 8.0);

// Loops: runs a stateful per-sample process over the loop twice and keeps the second pass, so
// the state at the loop start is the state the end leaves behind and the seam is continuous.
template <class Process>
void ProcessCircular(std::vector<float>& x, Process&& process) {
    for (float v : x) {
        (void)process(v);
    }
    for (float& v : x) {
        v = process(v);
    }
}

// Rotates a loop so it starts where the waveform crosses zero, searching the first searchSamples.
// Any rotation keeps a loop seamless; this one also makes its first and last samples near zero.
void RotateToZeroCrossing(std::vector<float>& loop, std::size_t searchSamples);

}  // namespace soundgen
