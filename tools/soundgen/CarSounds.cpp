// Vehicle sounds. The engine voice is shared by the idle loop and the starter sound so the car
// sounds like the same car when it starts and when it drives.

#include <algorithm>
#include <array>
#include <cmath>

#include "Clips.h"

namespace soundgen {

namespace {

// A combustion engine heard from outside: a smooth tone at the firing rate, a pressure pulse
// ringing in the exhaust at each firing, a half-order lope from uneven cylinders and a little
// chuffing noise. Played back faster or slower it stays an engine, because every part scales.
class EngineVoice {
public:
    // Firing gains repeat every firingsPerCycle firings, so a loop of that many stays seamless.
    EngineVoice(std::uint64_t seed, long firingsPerCycle) : m_Seed(seed), m_FiringsPerCycle(firingsPerCycle), m_Noise(seed) {}

    // firings counts firing strokes since the start; its integer part is the current firing.
    // A loop passes exact values so its length holds a whole number of them.
    float At(double firings) {
        const double whole = std::floor(firings);
        const double frac = firings - whole;
        const long index = static_cast<long>(whole);
        if (index != m_LastFiring) {
            m_LastFiring = index;
            m_FiringGain = FiringGain(index);
        }
        // The tone of the firing rate itself; phases fixed for a rounded, not buzzy, wave.
        static constexpr std::array<double, 6> amps{1.0, 0.55, 0.38, 0.25, 0.15, 0.09};
        static constexpr std::array<double, 6> phases{0.0, 0.6, 1.7, 2.4, 0.9, 2.0};
        double body = 0.0;
        for (std::size_t k = 0; k < amps.size(); ++k) {
            body += amps[k] * std::sin(kTwoPi * static_cast<double>(k + 1) * frac + phases[k]);
        }
        const double lope = std::sin(kPi * firings + 0.4);
        // Each firing's pressure pulse, smooth so it adds no fizz, rings the exhaust at two pipe
        // resonances.
        constexpr double kPulseWidth = 0.18;
        const double s = frac < kPulseWidth ? std::sin(kPi * frac / kPulseWidth) : 0.0;
        const auto pressure = static_cast<float>(m_FiringGain * s * s);
        const double pipes = m_Pipe1.Band(pressure, 150.0, 2.5) + 0.6 * m_Pipe2.Band(pressure, 430.0, 4.0);
        // Opens fast and dies before the next firing, so it never steps at the boundary.
        const double chuff = std::min(1.0, frac / 0.03) * std::exp(-4.0 * frac) * (1.0 - frac) * m_FiringGain;
        const double noise = m_NoiseFilter.Low(static_cast<float>(m_Noise.Bipolar()), 700.0, 0.7) * chuff;
        const double mix = 0.3 * body + 0.2 * lope + 0.6 * pressure + 1.2 * pipes + 1.5 * noise;
        return static_cast<float>(std::tanh(1.2 * mix));
    }

    // Replays the same noise, for the second pass over a loop.
    void RestartNoise() { m_Noise = Rng(m_Seed); }

private:
    double FiringGain(long index) const {
        const long wrapped = ((index % m_FiringsPerCycle) + m_FiringsPerCycle) % m_FiringsPerCycle;
        Rng r(m_Seed * 7919u + static_cast<std::uint64_t>(wrapped));
        return 0.8 + 0.2 * r.Uniform();
    }

    std::uint64_t m_Seed;
    long m_FiringsPerCycle;
    Rng m_Noise;
    Svf m_NoiseFilter;
    Svf m_Pipe1;
    Svf m_Pipe2;
    long m_LastFiring = -1;
    double m_FiringGain = 1.0;
};

}  // namespace

Clip CarEngine() {
    // 70 firings a second for two seconds: 630 samples a firing, 140 firings, and the half-order
    // lope (35 Hz) completes 70 periods, so every part ends exactly where it began.
    constexpr long kFiringHz = 70;
    constexpr long kSeconds = 2;
    constexpr std::size_t kLength = static_cast<std::size_t>(kRate * kSeconds);
    EngineVoice voice(31, kFiringHz * kSeconds);
    std::vector<float> x(kLength);
    for (int pass = 0; pass < 2; ++pass) {
        // The first pass only settles the filters into the state the end of the loop leaves.
        voice.RestartNoise();
        for (std::size_t n = 0; n < kLength; ++n) {
            const double firings = static_cast<double>(static_cast<long>(n) * kFiringHz) / kRate;
            x[n] = voice.At(firings);
        }
    }
    OnePole dc;
    ProcessCircular(x, [&dc](float v) { return dc.High(v, 15.0); });
    RotateToZeroCrossing(x, x.size());
    Normalise(x, -1.0);
    return Clip{std::move(x), kRate};
}

Clip CarStart() {
    auto x = Silence(1.6);
    EngineVoice voice(32, 1L << 30);
    Oscillator whine(Wave::Saw);
    Svf whineFilter;
    constexpr double kCatchSec = 0.62;
    double firings = 0.0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        // Cranking turns the engine at a few strokes a second; once it catches it flares up
        // and settles to idle.
        double firingHz = 0.0;
        if (t < kCatchSec) {
            firingHz = 7.0 + 4.0 * t;
        } else {
            const double u = t - kCatchSec;
            const double crankHz = 7.0 + 4.0 * kCatchSec;
            const double target = 70.0 + 85.0 * std::exp(-std::max(0.0, u - 0.1) / 0.18);
            firingHz = crankHz + (target - crankHz) * std::min(1.0, u / 0.1);
        }
        firings += firingHz / kRate;
        const double compression = std::pow(0.5 + 0.5 * std::cos(kTwoPi * firings), 3.0);
        double y = 0.0;
        if (t < kCatchSec + 0.05) {
            // The starter motor slows on every compression stroke.
            const double motorHz = 210.0 * (1.0 - 0.15 * compression);
            const double fade = t < kCatchSec ? 1.0 : 1.0 - (t - kCatchSec) / 0.05;
            y += 0.35 * fade * (0.6 + 0.4 * compression) * whineFilter.Band(whine.Next(motorHz), 900.0, 1.5);
        }
        const double caught = std::clamp((t - kCatchSec) / 0.04, 0.0, 1.0);
        const double engineLevel = 0.35 * (0.3 + 0.7 * compression) * (1.0 - caught) + caught;
        y += engineLevel * voice.At(firings);
        x[i] = static_cast<float>(y);
    }
    return FinishEffect(std::move(x), 5.0, 120.0);
}

Clip CarBrake() {
    auto x = Silence(0.72);
    Rng rng(33);
    // Rubber squeal: a wandering tone near 1.9 kHz with its harmonics, over a band of hiss.
    Oscillator squeal(Wave::Sine);
    Oscillator squeal2(Wave::Sine);
    OnePole wander;
    OnePole flutter;
    Svf hiss;
    for (std::size_t i = 0; i < x.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double drift = wander.Low(static_cast<float>(rng.Bipolar()), 6.0) * 15.0;
        const double chatter = flutter.Low(static_cast<float>(rng.Bipolar()), 40.0) * 6.0;
        const double slowing = 1.0 - 0.1 * std::clamp((t - 0.35) / 0.35, 0.0, 1.0);
        const double f = (1900.0 + 700.0 * drift) * slowing;
        const double env = std::min(1.0, t / 0.03) * (t < 0.45 ? 1.0 : std::max(0.0, 1.0 - (t - 0.45) / 0.26));
        const double amp = std::clamp(0.75 + chatter, 0.3, 1.2);
        const double tone = squeal.Next(f) + 0.35 * squeal2.Next(2.0 * f);
        const double noise = hiss.Band(static_cast<float>(rng.Bipolar()), 2600.0, 3.0);
        x[i] = static_cast<float>(env * (0.5 * amp * tone + 0.35 * noise));
    }
    return FinishEffect(std::move(x), 5.0, 20.0);
}

Clip CarService() {
    auto x = Silence(1.55);
    Rng rng(34);
    auto click = [&x, &rng](double at, double gain) {
        const std::array<Mode, 3> teeth{{{3100.0, 1.0, 0.02}, {5200.0, 0.6, 0.012}, {7400.0, 0.3, 0.008}}};
        AddModes(x, at, teeth, 0.25 * gain);
        AddNoise(x, at, 0.006, rng, Hit(0.0002, 0.0012), Pass::Band, Constant(4000.0), 2.0, 0.5 * gain);
    };
    // Two strokes of the ratchet.
    for (double stroke : {0.0, 0.42}) {
        for (int i = 0; i < 8; ++i) {
            click(stroke + 0.035 * i, 0.8 + 0.2 * rng.Uniform());
        }
    }
    // The wrench put down on metal, bouncing once.
    const std::array<Mode, 4> clank{{{620.0, 1.0, 0.25}, {1710.0, 0.7, 0.18}, {2900.0, 0.5, 0.12}, {4150.0, 0.3, 0.08}}};
    AddModes(x, 0.85, clank, 0.35);
    AddNoise(x, 0.85, 0.02, rng, Hit(0.0003, 0.004), Pass::High, Constant(2000.0), 0.7, 0.5);
    AddModes(x, 0.93, clank, 0.15);
    // The jack lets go: a soft thunk and a hiss of air.
    AddTone(x, 1.0, 0.02, Adsr{0.002, 0.05, 0.0, 0.08}, Wave::Sine, Glide(110.0, 70.0, 0.1), 0.4);
    const Curve hiss = [](double t) { return std::min(1.0, t / 0.03) * std::exp(-t / 0.18) * std::max(0.0, 1.0 - t / 0.5); };
    AddNoise(x, 1.0, 0.5, rng, hiss, Pass::High, Constant(2500.0), 0.7, 0.3);
    AddNoise(x, 1.0, 0.5, rng, hiss, Pass::Band, Glide(6000.0, 4000.0, 0.5), 0.8, 0.25);
    return FinishEffect(std::move(x), 0.5, 60.0);
}

Clip CarDrop() {
    auto x = Silence(0.7);
    Rng rng(35);
    // Tyres hit first, then the body settles on its springs twice.
    AddTone(x, 0.0, 0.02, Adsr{0.001, 0.15, 0.0, 0.2}, Wave::Sine, Glide(95.0, 42.0, 0.25), 0.9);
    AddNoise(x, 0.0, 0.3, rng, Hit(0.001, 0.06), Pass::Low, Constant(320.0), 0.7, 1.6);
    AddNoise(x, 0.0, 0.2, rng, Hit(0.001, 0.04), Pass::Band, Constant(700.0), 1.0, 0.6);
    AddTone(x, 0.14, 0.02, Adsr{0.005, 0.1, 0.0, 0.12}, Wave::Sine, Glide(70.0, 45.0, 0.15), 0.35);
    AddTone(x, 0.26, 0.02, Adsr{0.005, 0.08, 0.0, 0.1}, Wave::Sine, Glide(65.0, 45.0, 0.12), 0.15);
    // Loose bits of the car rattling.
    for (int i = 0; i < 10; ++i) {
        const double at = 0.02 + 0.38 * rng.Uniform() * rng.Uniform();
        const double fade = 1.0 - at / 0.45;
        const std::array<Mode, 2> bit{{{rng.Range(1500.0, 4000.0), 1.0, 0.02}, {rng.Range(4000.0, 6000.0), 0.5, 0.01}}};
        AddModes(x, at, bit, 0.08 * fade);
        AddNoise(x, at, 0.005, rng, Hit(0.0002, 0.001), Pass::Band, Constant(3000.0), 1.5, 0.15 * fade);
    }
    return FinishEffect(std::move(x), 0.5, 40.0);
}

}  // namespace soundgen
