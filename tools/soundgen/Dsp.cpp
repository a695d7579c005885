/*
 * Builds sounds as float buffers, sample by sample. The Add functions and MixInto sum layers into
 * a buffer whose length is already fixed, dropping whatever falls outside it. Oscillators and
 * filters carry state between samples, so each instance must be fed one signal in order. The
 * caller's Rng is shared across noise layers, so reordering them or changing a duration alters all
 * later random numbers. FinishEffect then turns the summed buffer into a clip.
 */
#include "Dsp.h"

#include <algorithm>
#include <cmath>

namespace soundgen {

std::uint64_t Rng::NextU64() {
    // SplitMix64: tiny, fast, and the same on every compiler.
    std::uint64_t z = (m_State += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

double Rng::Uniform() {
    // Keeps the top 53 bits, as many as a double holds exactly, and divides by 2^53. The largest
    // result is 1 - 2^-53, so 1.0 is never returned.
    return static_cast<double>(NextU64() >> 11) * (1.0 / 9007199254740992.0);
}

double Rng::Bipolar() {
    return 2.0 * Uniform() - 1.0;
}

double MidiToHz(double midi) {
    return 440.0 * std::pow(2.0, (midi - 69.0) / 12.0);
}

double DbToGain(double db) {
    return std::pow(10.0, db / 20.0);
}

int ToSamples(double seconds, int rate) {
    // Rounds to the nearest sample, halves away from zero: 0.005 s at 44100 Hz is 220.5 and gives
    // 221.
    return static_cast<int>(std::lround(seconds * rate));
}

namespace {

// Correction for the step of a naive saw or square, spread over one sample either side.
double PolyBlep(double t, double dt) {
    // Just after the wrap the correction runs from -1 at t = 0 up to 0 at t = dt; just before it,
    // from 0 up to +1. Subtracted from a saw, this pulls both sides of the jump to 0. With dt = 0
    // neither branch is taken, so nothing divides by zero.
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

}  // namespace

float Oscillator::Next(double freqHz, int rate) {
    // At most half a cycle per sample, which is also why a single subtraction is enough to wrap
    // the phase below.
    const double dt = std::clamp(freqHz / rate, 0.0, 0.5);
    const double t = m_Phase;
    double v = 0.0;
    switch (m_Wave) {
        case Wave::Sine:
            v = std::sin(kTwoPi * t);
            break;
        case Wave::Triangle:
            v = 1.0 - 4.0 * std::abs(t - 0.5);
            break;
        case Wave::Saw:
            v = 2.0 * t - 1.0 - PolyBlep(t, dt);
            break;
        case Wave::Square: {
            v = t < pulseWidth ? 1.0 : -1.0;
            v += PolyBlep(t, dt);
            // Shifts the phase so that the falling edge sits at 0, where PolyBlep expects a step:
            // with pulseWidth 0.5, t = 0.5 maps to 0. The sign is opposite to the rising edge's.
            v -= PolyBlep(std::fmod(t + 1.0 - pulseWidth, 1.0), dt);
            break;
        }
    }
    m_Phase += dt;
    if (m_Phase >= 1.0) {
        m_Phase -= 1.0;
    }
    return static_cast<float>(v);
}

Svf::Out Svf::Process(float x, double cutoffHz, double q, int rate) {
    // The tangent below grows without bound towards half the sample rate, so the cutoff stops at
    // 0.45 of it, 19845 Hz at 44100.
    const double fc = std::clamp(cutoffHz, 5.0, 0.45 * rate);
    const double g = std::tan(kPi * fc / rate);
    const double k = 1.0 / std::max(q, 0.05);
    // Solves the filter's feedback loop in closed form for the current sample, instead of feeding
    // back the previous output.
    const double a1 = 1.0 / (1.0 + g * (g + k));
    const double a2 = g * a1;
    const double a3 = g * a2;
    const double v3 = x - m_Ic2;
    const double v1 = a1 * m_Ic1 + a2 * v3;
    const double v2 = m_Ic2 + a2 * m_Ic1 + a3 * v3;
    // Both integrator states advance only after v1 and v2 are known, since each of those needs the
    // old states.
    m_Ic1 = 2.0 * v1 - m_Ic1;
    m_Ic2 = 2.0 * v2 - m_Ic2;
    // The band output is not levelled: at the cutoff its gain is q, so raising q also makes it
    // louder.
    return {static_cast<float>(v2), static_cast<float>(v1), static_cast<float>(x - k * v1 - v2)};
}

float OnePole::Low(float x, double cutoffHz, int rate) {
    // For a positive cutoff the factor lies between 0 and 1, so the state moves towards the input
    // without overshooting.
    const double a = 1.0 - std::exp(-kTwoPi * cutoffHz / rate);
    m_State += a * (x - m_State);
    return static_cast<float>(m_State);
}

double Adsr::At(double t, double gateSec) const {
    auto held = [this](double u) {
        // With a zero attack this branch is never taken, so there is no division by zero.
        if (u < attackSec) {
            return u / attackSec;
        }
        return sustain + (1.0 - sustain) * std::exp(-(u - attackSec) / std::max(decaySec, 1e-4));
    };
    if (t < 0.0) {
        return 0.0;
    }
    if (t < gateSec) {
        return held(t);
    }
    // The release starts from the level reached at gate end, even in mid-attack. With attack
    // 0.002, decay 0.05, sustain 0, release 0.08 and a gate of 0.02, that level is exp(-0.36) =
    // 0.70; halfway through the release it is 0.70 * 0.25 = 0.17.
    const double r = (t - gateSec) / std::max(releaseSec, 1e-4);
    if (r >= 1.0) {
        return 0.0;
    }
    // Squared ramp: sounds like an exponential release but lands on zero.
    return held(gateSec) * (1.0 - r) * (1.0 - r);
}

void AddModes(std::vector<float>& dst, double startSec, std::span<const Mode> modes, double gain, int rate) {
    const int start = ToSamples(startSec, rate);
    const double attack = 0.001 * rate;
    for (const Mode& m : modes) {
        // Skips partials close to or above half the sample rate (from 21168 Hz at 44100), which
        // would fold back as wrong pitches.
        if (m.freqHz >= 0.48 * rate) {
            continue;
        }
        // Ring until the partial is 70 dB down.
        const int length = static_cast<int>(m.decaySec * 8.0 * rate);
        const double w = kTwoPi * m.freqHz / rate;
        for (int i = 0; i < length; ++i) {
            const int n = start + i;
            if (n < 0) {
                continue;
            }
            if (n >= static_cast<int>(dst.size())) {
                break;
            }
            const double env = std::min(1.0, i / attack) * std::exp(-i / (m.decaySec * rate));
            dst[n] += static_cast<float>(gain * m.amp * env * std::sin(w * i));
        }
    }
}

Curve Constant(double value) {
    return [value](double) { return value; };
}

Curve Glide(double from, double to, double sec) {
    return [from, to, sec](double t) {
        const double u = std::clamp(t / sec, 0.0, 1.0);
        // Moves by equal ratios: 110 to 70 passes 87.7 at half time, not 90. Both ends must be
        // nonzero and of the same sign.
        return from * std::pow(to / from, u);
    };
}

Curve Hit(double attackSec, double decaySec) {
    return [attackSec, decaySec](double t) { return std::min(1.0, t / attackSec) * std::exp(-t / decaySec); };
}

void AddTone(std::vector<float>& dst, double startSec, double gateSec, const Adsr& env, Wave wave,
             const Curve& freqHz, double gain, int rate) {
    Oscillator osc(wave);
    const int start = ToSamples(startSec, rate);
    const int length = ToSamples(env.TotalSec(gateSec), rate);
    for (int i = 0; i < length; ++i) {
        const double t = static_cast<double>(i) / rate;
        // Advances even for samples outside the buffer, so a note starting before time 0 enters at
        // the right phase.
        const float v = osc.Next(freqHz(t), rate);
        const int n = start + i;
        if (n >= 0 && n < static_cast<int>(dst.size())) {
            dst[static_cast<std::size_t>(n)] += static_cast<float>(gain * env.At(t, gateSec) * v);
        }
    }
}

void AddNoise(std::vector<float>& dst, double startSec, double durSec, Rng& rng, const Curve& env,
              Pass pass, const Curve& cutoffHz, double q, double gain, int rate) {
    Svf filter;
    const int start = ToSamples(startSec, rate);
    const int length = ToSamples(durSec, rate);
    // The last few ms always fade, so a burst cut off by its duration does not click.
    const int tail = std::max(1, std::min(length / 4, ToSamples(0.005, rate)));
    for (int i = 0; i < length; ++i) {
        const double t = static_cast<double>(i) / rate;
        const double end = std::min(1.0, static_cast<double>(length - i) / tail);
        // Draws one random number per sample of the burst, inside the buffer or not, so the shared
        // Rng advances by the same amount wherever the burst lands.
        const Svf::Out o = filter.Process(static_cast<float>(rng.Bipolar()), cutoffHz(t), q, rate);
        const float v = pass == Pass::Low ? o.low : pass == Pass::Band ? o.band : o.high;
        const int n = start + i;
        if (n >= 0 && n < static_cast<int>(dst.size())) {
            dst[static_cast<std::size_t>(n)] += static_cast<float>(gain * end * env(t) * v);
        }
    }
}

std::vector<float> Silence(double seconds, int rate) {
    return std::vector<float>(static_cast<std::size_t>(ToSamples(seconds, rate)), 0.0f);
}

void MixInto(std::vector<float>& dst, const std::vector<float>& src, double startSec, double gain, int rate) {
    const int start = ToSamples(startSec, rate);
    for (std::size_t i = 0; i < src.size(); ++i) {
        const long n = start + static_cast<long>(i);
        if (n >= 0 && n < static_cast<long>(dst.size())) {
            dst[static_cast<std::size_t>(n)] += static_cast<float>(gain * src[i]);
        }
    }
}

void RemoveDc(std::vector<float>& x, double cutoffHz, int rate) {
    OnePole lp;
    for (float& v : x) {
        // The filter starts from zero, so an offset at the very start passes and then dies away.
        // Loops go through ProcessCircular instead.
        v = lp.High(v, cutoffHz, rate);
    }
}

void Fade(std::vector<float>& x, double inMs, double outMs, int rate) {
    // Capped at the buffer length so that short clips stay in bounds. The first and last samples
    // get gain 0; where the fades overlap, both gains apply.
    const std::size_t inN = std::min(x.size(), static_cast<std::size_t>(inMs * 0.001 * rate));
    const std::size_t outN = std::min(x.size(), static_cast<std::size_t>(outMs * 0.001 * rate));
    for (std::size_t i = 0; i < inN; ++i) {
        x[i] *= static_cast<float>(0.5 - 0.5 * std::cos(kPi * static_cast<double>(i) / static_cast<double>(inN)));
    }
    for (std::size_t i = 0; i < outN; ++i) {
        const double g = 0.5 - 0.5 * std::cos(kPi * static_cast<double>(i) / static_cast<double>(outN));
        x[x.size() - 1 - i] *= static_cast<float>(g);
    }
}

void Normalise(std::vector<float>& x, double peakDb) {
    float peak = 0.0f;
    for (float v : x) {
        peak = std::max(peak, std::abs(v));
    }
    // A silent or empty buffer has no peak to divide by and stays as it is.
    if (peak <= 0.0f) {
        return;
    }
    const float g = static_cast<float>(DbToGain(peakDb)) / peak;
    for (float& v : x) {
        v *= g;
    }
}

Clip FinishEffect(std::vector<float> x, double fadeInMs, double fadeOutMs) {
    // The order matters: removing DC can move the ends off zero, so the fade follows it, and both
    // change the peak, so the gain comes last.
    RemoveDc(x);
    Fade(x, fadeInMs, fadeOutMs);
    Normalise(x, -1.0);
    return Clip{std::move(x), kRate};
}

void RotateToZeroCrossing(std::vector<float>& loop, std::size_t searchSamples) {
    if (loop.size() < 2) {
        return;
    }
    const std::size_t n = loop.size();
    std::size_t best = 0;
    // Index 0 stands for the present seam, last sample to first, so the loop is turned only if
    // another neighbouring pair lies strictly closer to zero.
    double bestCost = std::abs(loop[n - 1]) + std::abs(loop[0]);
    for (std::size_t i = 1; i < std::min(searchSamples, n); ++i) {
        const double cost = std::abs(loop[i - 1]) + std::abs(loop[i]);
        if (cost < bestCost) {
            bestCost = cost;
            best = i;
        }
    }
    // Sample best becomes the first and its predecessor the last: {0.5, -0.1, 0.2, 0.9} has its
    // lowest cost, 0.3, at index 2 and becomes {0.2, 0.9, 0.5, -0.1}.
    std::rotate(loop.begin(), loop.begin() + static_cast<std::ptrdiff_t>(best), loop.end());
}

}  // namespace soundgen
