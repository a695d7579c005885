/*
 * Turns notes and drum hits into short mono sample buffers and mixes them into a bus treated as a
 * circle, so that tails running past the end sound again at the start. Play calls an instrument
 * for each note, and Loop::Place adds the result at its beat, shifted by a fixed lead-in.
 * Instruments and drums know nothing of the loop: they render from their own time zero with their
 * own state. Reverb and Echo process a bus in place, and Master comes last because it reshapes the
 * levels and rotates the lead-in away.
 */
#include "Music.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>

namespace soundgen::music {

// The loop length is built from whole-sample beats, so beats cannot drift against it. At a rate of
// 44100, 120 bpm would give 22050 samples per beat. m_Samples reads m_SamplesPerBeat, so the
// latter must be declared first in the class. bpm must not be zero, as the division runs before
// the assert.
Loop::Loop(int bpm, int bars, int beatsPerBar)
    : m_Bpm(bpm),
      m_SamplesPerBeat(static_cast<std::size_t>(60 * kRate / bpm)),
      m_Samples(m_SamplesPerBeat * static_cast<std::size_t>(bars * beatsPerBar)) {
    assert((60 * kRate) % bpm == 0 && "a beat must be a whole number of samples");
}

// The bus must hold m_Samples samples. With a loop of 1000 and a start of 990, sample 15 of the
// sound lands at index 5. A sound longer than the loop wraps again and adds to itself.
void Loop::Place(std::vector<float>& bus, double beat, const std::vector<float>& sound, double gain) const {
    const std::size_t start =
        static_cast<std::size_t>(std::llround(beat * static_cast<double>(m_SamplesPerBeat))) + kLeadInSamples;
    for (std::size_t i = 0; i < sound.size(); ++i) {
        bus[(start + i) % m_Samples] += static_cast<float>(gain * sound[i]);
    }
}

void Play(const Loop& loop, std::vector<float>& bus, const std::vector<Note>& notes, Instrument instrument, double gain) {
    for (const Note& n : notes) {
        // The gate passed on is the written note length in seconds; any release the instrument
        // adds beyond it overlaps the next note. Velocity goes to the instrument, where it may
        // change the tone, while gain only scales the mix.
        loop.Place(bus, n.beat, instrument(MidiToHz(n.midi), n.beats * loop.SecPerBeat(), n.velocity), gain);
    }
}

namespace {

// Calls sampleAt once per sample in rising time order, which is what lets the callers keep
// oscillators, filters and phase counters inside their lambdas.
std::vector<float> Render(double seconds, auto&& sampleAt) {
    std::vector<float> out(static_cast<std::size_t>(ToSamples(seconds)));
    for (std::size_t i = 0; i < out.size(); ++i) {
        out[i] = static_cast<float>(sampleAt(static_cast<double>(i) / kRate));
    }
    return out;
}

// Six detuned squares at inharmonic ratios: the ring of a cymbal, mixed under the noise.
class Metal {
public:
    float Next() {
        static constexpr std::array<double, 6> hz{205.3, 304.4, 369.6, 522.7, 540.0, 800.0};
        double sum = 0.0;
        for (std::size_t k = 0; k < hz.size(); ++k) {
            // The factor raises the whole cluster, so it runs from about 739 to 2880 Hz while the
            // ratios stay the same.
            sum += m_Osc[k].Next(hz[k] * 3.6);
        }
        return static_cast<float>(sum / 6.0);
    }

private:
    std::array<Oscillator, 6> m_Osc{Oscillator(Wave::Square, 0.1), Oscillator(Wave::Square, 0.7),
                                    Oscillator(Wave::Square, 0.3), Oscillator(Wave::Square, 0.9),
                                    Oscillator(Wave::Square, 0.5), Oscillator(Wave::Square, 0.2)};
};

// Shared by both hats and the crash, which differ only in decay, length and noise cutoff. The seed
// changes the noise alone; the metallic ring is the same on every hit.
std::vector<float> Cymbal(double velocity, std::uint64_t seed, double decaySec, double lengthSec, double cutoffHz) {
    Rng rng(seed);
    Metal metal;
    Svf noiseFilter;
    Svf metalFilter;
    return Render(lengthSec, [&](double t) {
        // The linear factor forces the level to zero at lengthSec. The open hat needs it: after
        // 0.5 s with a 0.2 s decay the exponential alone still stands at about 8 percent and would
        // click.
        const double env = std::min(1.0, t / 0.0008) * std::exp(-t / decaySec) * std::max(0.0, 1.0 - t / lengthSec);
        const double noise = noiseFilter.High(static_cast<float>(rng.Bipolar()), cutoffHz, 0.8);
        const double ring = metalFilter.Band(metal.Next(), 9000.0, 1.2);
        return velocity * env * (0.75 * noise + 0.6 * ring);
    });
}

}  // namespace

std::vector<float> EPiano(double hz, double gateSec, double velocity) {
    // High notes decay faster: up to 300 Hz the second value is 1.7 s, and at 600 Hz it is 0.7 +
    // 0.3 = 1.0 s.
    const Adsr env{0.002, 1.4 * std::min(1.0, 300.0 / hz) + 0.3, 0.0, 0.25};
    return Render(env.TotalSec(gateSec), [&](double t) {
        // Frequency modulation with the modulator at the note's own pitch. The index falls from
        // 1.35 to 0.25 times velocity, so harder notes are brighter as well as louder and every
        // note mellows as it rings.
        const double index = velocity * (1.1 * std::exp(-t / 0.4) + 0.25);
        const double mod = std::sin(kTwoPi * hz * t);
        const double carrier = std::sin(kTwoPi * hz * t + index * mod);
        const double tine = 0.12 * velocity * std::exp(-t / 0.03) * std::sin(kTwoPi * 7.0 * hz * t);
        return 0.5 * velocity * env.At(t, gateSec) * (carrier + tine);
    });
}

std::vector<float> Vibes(double hz, double gateSec, double velocity) {
    const double releaseSec = 0.2;
    return Render(gateSec + releaseSec, [&](double t) {
        // Full level while the note is held, then a squared fall to zero over the release: halfway
        // through it the level is a quarter.
        const double damper = t < gateSec ? 1.0 : std::pow(1.0 - (t - gateSec) / releaseSec, 2.0);
        const double strike = std::min(1.0, t / 0.001);
        const double tremolo = 1.0 + 0.2 * std::sin(kTwoPi * 5.0 * t);
        const double v = std::exp(-t / 1.5) * std::sin(kTwoPi * hz * t) +
                         0.35 * std::exp(-t / 0.4) * std::sin(kTwoPi * 3.98 * hz * t) +
                         0.12 * std::exp(-t / 0.1) * std::sin(kTwoPi * 9.85 * hz * t);
        return 0.5 * velocity * strike * damper * tremolo * v;
    });
}

std::vector<float> RoundBass(double hz, double gateSec, double velocity) {
    const Adsr env{0.006, 0.3, 0.65, 0.07};
    Oscillator tri(Wave::Triangle);
    return Render(env.TotalSec(gateSec), [&](double t) {
        const double v = std::sin(kTwoPi * hz * t) + 0.3 * tri.Next(hz) + 0.15 * std::sin(kTwoPi * 2.0 * hz * t);
        // Dividing by tanh(1.5) maps an input of 1 back to 1. The envelope is applied outside the
        // saturation, so the colour stays the same as the note fades.
        return velocity * env.At(t, gateSec) * std::tanh(1.5 * v) / std::tanh(1.5);
    });
}

std::vector<float> SynthBass(double hz, double gateSec, double velocity) {
    const Adsr env{0.003, 0.2, 0.75, 0.04};
    Oscillator saw(Wave::Saw);
    Oscillator sq(Wave::Square);
    Svf filter;
    return Render(env.TotalSec(gateSec), [&](double t) {
        // The square runs an octave below the saw and adds weight under it.
        const float v = saw.Next(hz) + 0.5f * sq.Next(hz * 0.5);
        // Velocity sets how far the filter opens, so soft notes are duller and not just quieter.
        // The sweep has a 90 ms time constant and settles at 180 Hz.
        const double cutoff = 180.0 + 2000.0 * velocity * std::exp(-t / 0.09);
        return 0.6 * velocity * env.At(t, gateSec) * filter.Low(v, cutoff, 1.3);
    });
}

std::vector<float> Pad(double hz, double gateSec, double velocity) {
    const Adsr env{0.3, 0.8, 0.8, 0.6};
    std::array<Oscillator, 3> saws{Oscillator(Wave::Saw, 0.0), Oscillator(Wave::Saw, 0.33), Oscillator(Wave::Saw, 0.71)};
    // The offsets are uneven on purpose of movement: at 200 Hz the saws run at 200, 201.2 and 199
    // Hz, so the pairs beat at different rates.
    static constexpr std::array<double, 3> detune{1.0, 1.006, 0.995};
    Svf filter;
    return Render(env.TotalSec(gateSec), [&](double t) {
        double v = 0.0;
        for (std::size_t k = 0; k < saws.size(); ++k) {
            v += saws[k].Next(hz * detune[k]);
        }
        return 0.3 * velocity * env.At(t, gateSec) * filter.Low(static_cast<float>(v), 1600.0, 0.7);
    });
}

std::vector<float> Stab(double hz, double gateSec, double velocity) {
    const Adsr env{0.002, 0.1, 0.45, 0.06};
    Oscillator a(Wave::Saw, 0.0);
    Oscillator b(Wave::Saw, 0.5);
    Oscillator c(Wave::Square, 0.25);
    c.pulseWidth = 0.3;
    Svf filter;
    return Render(env.TotalSec(gateSec), [&](double t) {
        const float v = a.Next(hz) + b.Next(hz * 1.004) + 0.5f * c.Next(hz);
        // The cutoff drops quickly from 4400 to 900 Hz, which makes the bite at the front.
        // Velocity affects only the level here.
        const double cutoff = 900.0 + 3500.0 * std::exp(-t / 0.06);
        return 0.35 * velocity * env.At(t, gateSec) * filter.Low(v, cutoff, 0.8);
    });
}

std::vector<float> Lead(double hz, double gateSec, double velocity) {
    const Adsr env{0.005, 0.15, 0.8, 0.09};
    Oscillator sq(Wave::Square);
    sq.pulseWidth = 0.35;
    Oscillator saw(Wave::Saw, 0.4);
    Svf filter;
    return Render(env.TotalSec(gateSec), [&](double t) {
        // The note starts 0.3 of a semitone flat and slides up to pitch within 25 ms. Vibrato then
        // waits until 0.18 s and is at full depth by 0.38 s.
        const double scoop = -0.3 * std::max(0.0, 1.0 - t / 0.025);
        const double vibratoDepth = 0.004 * std::clamp((t - 0.18) / 0.2, 0.0, 1.0);
        const double f = hz * std::pow(2.0, scoop / 12.0) * (1.0 + vibratoDepth * std::sin(kTwoPi * 5.5 * t));
        const float v = sq.Next(f) + 0.6f * saw.Next(f * 1.002);
        const double cutoff = 2600.0 + 1500.0 * std::exp(-t / 0.1);
        return 0.4 * velocity * env.At(t, gateSec) * filter.Low(v, cutoff, 1.0);
    });
}

std::vector<float> Kick(double velocity) {
    double phase = 0.0;
    Rng rng(7);
    OnePole clickFilter;
    return Render(0.35, [&](double t) {
        const double f = 48.0 + 110.0 * std::exp(-t / 0.035);
        // The pitch sweeps from 158 down to 48 Hz, so phase is accumulated step by step; computing
        // sin(kTwoPi * f * t) with a moving f would give the wrong pitch. Snare and Tom do the
        // same for their drums.
        phase += f / kRate;
        const double body = std::sin(kTwoPi * phase) * std::min(1.0, t / 0.0005) * std::exp(-t / 0.22);
        const double click = 0.3 * clickFilter.Low(static_cast<float>(rng.Bipolar()), 4000.0) * std::exp(-t / 0.004);
        const double fade = std::max(0.0, 1.0 - t / 0.35);
        // Body and click are saturated together, so the click is squeezed while the body is loud.
        // The fade sits outside and brings the end to zero.
        return velocity * fade * std::tanh(1.3 * (body + click));
    });
}

std::vector<float> Snare(double velocity, std::uint64_t seed) {
    Rng rng(seed);
    Svf high;
    Svf band;
    double p1 = 0.0;
    double p2 = 0.0;
    return Render(0.3, [&](double t) {
        p1 += (185.0 - 15.0 * std::min(1.0, t / 0.05)) / kRate;
        p2 += 330.0 / kRate;
        const double attack = std::min(1.0, t / 0.0008);
        const double tone = 0.5 * std::exp(-t / 0.06) * std::sin(kTwoPi * p1) + 0.3 * std::exp(-t / 0.04) * std::sin(kTwoPi * p2);
        const float white = static_cast<float>(rng.Bipolar());
        // Both filters receive the same white sample, so each hit uses one draw per sample for its
        // noise.
        const double noise = 0.6 * high.High(white, 1500.0) + 0.4 * band.Band(white, 5000.0, 0.8);
        const double fade = std::max(0.0, 1.0 - t / 0.3);
        return velocity * attack * fade * (tone + 0.9 * std::exp(-t / 0.09) * noise);
    });
}

std::vector<float> Rim(double velocity, std::uint64_t seed) {
    std::vector<float> out(static_cast<std::size_t>(ToSamples(0.12)), 0.0f);
    const std::array<Mode, 2> modes{{{1700.0, 1.0, 0.012}, {820.0, 0.6, 0.02}}};
    AddModes(out, 0.0, modes, 0.6 * velocity);
    Rng rng(seed);
    AddNoise(out, 0.0, 0.01, rng, Hit(0.0003, 0.0015), Pass::High, Constant(3000.0), 0.7, 0.5 * velocity);
    return out;
}

std::vector<float> ClosedHat(double velocity, std::uint64_t seed) {
    return Cymbal(velocity, seed, 0.025, 0.12, 7000.0);
}

std::vector<float> OpenHat(double velocity, std::uint64_t seed) {
    return Cymbal(velocity, seed, 0.2, 0.5, 6500.0);
}

std::vector<float> Shaker(double velocity, std::uint64_t seed) {
    Rng rng(seed);
    Svf filter;
    return Render(0.08, [&](double t) {
        // The 6 ms rise is much slower than the hats' 0.8 ms, giving a soft scrape rather than a
        // tick.
        const double env = std::min(1.0, t / 0.006) * std::exp(-t / 0.02) * std::max(0.0, 1.0 - t / 0.08);
        return velocity * env * filter.Band(static_cast<float>(rng.Bipolar()), 6000.0, 1.0);
    });
}

std::vector<float> Crash(double velocity, std::uint64_t seed) {
    return Cymbal(velocity, seed, 0.7, 2.2, 4000.0);
}

std::vector<float> Tom(double hz, double velocity) {
    double phase = 0.0;
    return Render(0.4, [&](double t) {
        // Starts at one and a half times the given pitch and settles onto it with a 30 ms time
        // constant: a 100 Hz tom begins near 150 Hz.
        phase += hz * (1.0 + 0.5 * std::exp(-t / 0.03)) / kRate;
        const double fade = std::max(0.0, 1.0 - t / 0.4);
        return velocity * fade * std::min(1.0, t / 0.0008) * std::exp(-t / 0.18) * std::sin(kTwoPi * phase);
    });
}

namespace {

class DelayLine {
public:
    // The length must be at least 1, since Write wraps by it. Reading before writing on each
    // sample returns the value stored exactly that many samples ago.
    explicit DelayLine(std::size_t length) : m_Buffer(length, 0.0f) {}
    float Read() const { return m_Buffer[m_Pos]; }
    void Write(float v) {
        m_Buffer[m_Pos] = v;
        m_Pos = (m_Pos + 1) % m_Buffer.size();
    }

private:
    std::vector<float> m_Buffer;
    std::size_t m_Pos = 0;
};

// A small room: parallel damped combs into series allpasses. Lengths are mutually prime-ish
// so the echoes do not line up into a flutter.
class Room {
public:
    Room(double feedback, double damping) : m_Feedback(feedback), m_Damping(damping) {
        for (std::size_t len : {1116u, 1188u, 1277u, 1356u, 1422u, 1491u, 1557u, 1617u}) {
            m_Combs.emplace_back(len);
        }
        m_CombState.assign(m_Combs.size(), 0.0f);
        for (std::size_t len : {556u, 441u, 341u, 225u}) {
            m_Allpasses.emplace_back(len);
        }
    }

    float operator()(float x) {
        float sum = 0.0f;
        for (std::size_t i = 0; i < m_Combs.size(); ++i) {
            const float out = m_Combs[i].Read();
            // A one-pole low-pass inside the feedback path: more damping makes the highs die
            // sooner on each trip round the comb. Feedback must stay below 1 for the tail to fade.
            m_CombState[i] = static_cast<float>(out * (1.0 - m_Damping) + m_CombState[i] * m_Damping);
            m_Combs[i].Write(static_cast<float>(x + m_CombState[i] * m_Feedback));
            sum += out;
        }
        float y = sum / static_cast<float>(m_Combs.size());
        for (DelayLine& ap : m_Allpasses) {
            const float buffered = ap.Read();
            // Reads the delay before overwriting it, and uses the same 0.5 in both directions;
            // that match keeps the stage's response flat, so it smears echoes without colouring
            // them.
            ap.Write(y + 0.5f * buffered);
            y = buffered - 0.5f * y;
        }
        return y;
    }

private:
    double m_Feedback;
    double m_Damping;
    std::vector<DelayLine> m_Combs;
    std::vector<float> m_CombState;
    std::vector<DelayLine> m_Allpasses;
};

}  // namespace

// The result is wet only: nothing of the input gets through sooner than the shortest comb, 1116
// samples. Keep a dry copy if the direct sound is wanted too.
void Reverb(std::vector<float>& loop, double feedback, double damping) {
    Room room(feedback, damping);
    ProcessCircular(loop, room);
}

void Echo(std::vector<float>& loop, std::size_t delaySamples, double feedback, double toneHz) {
    DelayLine line(delaySamples);
    OnePole tone;
    ProcessCircular(loop, [&](float x) {
        const float wet = line.Read();
        // The low-pass is inside the loop, so every repeat is duller than the one before.
        // delaySamples must not be zero, and feedback has to stay below 1 for the repeats to die
        // away.
        line.Write(tone.Low(static_cast<float>(x + feedback * wet), toneHz));
        // Unlike Reverb, this keeps the dry signal and mixes the repeats in at 0.35.
        return static_cast<float>(x + 0.35 * wet);
    });
}

Clip Master(std::vector<float> mix) {
    OnePole dc;
    ProcessCircular(mix, [&dc](float v) { return dc.High(v, 20.0); });
    // A gentle, memoryless soft clip lifts the body of the mix against the drum peaks without
    // touching the loop's continuity.
    Normalise(mix, 0.0);
    for (float& v : mix) {
        // The drive assumes the level set just above: an input of 1 stays at 1, while 0.5 rises to
        // about 0.68.
        v = static_cast<float>(std::tanh(1.4 * v) / std::tanh(1.4));
    }
    // The rotation point is derived from the lead-in that Place adds, less 40 samples, so the two
    // must keep using the same constant.
    RotateToZeroCrossing(mix, Loop::kLeadInSamples - 40);
    // Levels are set again at the end because the soft clip has changed them.
    Normalise(mix, -3.0);
    return Clip{std::move(mix), kRate};
}

}  // namespace soundgen::music
