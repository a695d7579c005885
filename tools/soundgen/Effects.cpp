// Game, menu, voice and gadget effects. Each is built from a few tones, noise bursts and struck
// modes; the numbers are by ear and only have to stay recognisable for their purpose.

#include <algorithm>
#include <array>
#include <cmath>

#include "Clips.h"

namespace soundgen {

namespace {

// Rise to a peak at peakSec, fall back to silence at endSec; used for swells and whooshes.
Curve Swell(double peakSec, double endSec) {
    // Both bounds are captured by value, so the curve outlives this call. With a peak at 0.5 and
    // an end at 0.88, t = 0.25 gives sin(pi/4) = 0.707, and t = 0.69 gives u = 0.5 and again
    // 0.707.
    return [peakSec, endSec](double t) {
        // Times outside the swell give exactly zero. Because this test comes first, neither
        // division below can see a zero divisor: a peak at 0 skips the rising branch, and a peak
        // equal to the end never reaches the falling one.
        if (t <= 0.0 || t >= endSec) {
            return 0.0;
        }
        if (t < peakSec) {
            return std::sin(0.5 * kPi * t / peakSec);
        }
        // Both quarter waves equal 1 at the peak, so the level has no step where the branches
        // meet.
        const double u = (t - peakSec) / (endSec - peakSec);
        return std::cos(0.5 * kPi * u);
    };
}

// Filters whatever is already in the buffer, so call it after the last voice has been added;
// anything mixed in later stays bright. One filter runs through the samples in order, carrying its
// state across note boundaries.
void LowPassAll(std::vector<float>& x, double cutoffHz, double q = 0.707) {
    Svf f;
    for (float& v : x) {
        v = f.Low(v, cutoffHz, q);
    }
}

// A soft tone with its first few harmonics, for beeps and blips where a pure sine sounds thin.
void AddBeep(std::vector<float>& dst, double startSec, double gateSec, const Adsr& env, const Curve& freqHz,
             double gain, std::span<const double> harmonics) {
    // Entry 0 is the fundamental and entry h sits at h + 1 times the frequency. With {1.0, 0.2,
    // 0.08}, gain 0.5 and 880 Hz this adds 880 Hz at 0.5, 1760 Hz at 0.1 and 2640 Hz at 0.04.
    for (std::size_t h = 0; h < harmonics.size(); ++h) {
        const double k = static_cast<double>(h + 1);
        // Multiplying the curve's result, not a fixed pitch, keeps the harmonics locked together
        // during a glide. k is copied because it changes on each pass, while freqHz is borrowed
        // from the caller for the duration of the call.
        AddTone(dst, startSec, gateSec, env, Wave::Sine, [&freqHz, k](double t) { return k * freqHz(t); },
                gain * harmonics[h]);
    }
}

// A small piece of metal: inharmonic bar modes around baseHz, decaying fast.
void AddClink(std::vector<float>& dst, double startSec, double baseHz, double gain, double decaySec) {
    // Each higher mode is both weaker and shorter than the one below. With a decaySec of 0.04 the
    // four decays are 0.04, 0.024, 0.016 and 0.01, so the brightness goes first and the base pitch
    // is left ringing.
    const std::array<Mode, 4> modes{{{baseHz, 1.0, decaySec},
                                     {baseHz * 2.76, 0.6, decaySec * 0.6},
                                     {baseHz * 5.40, 0.35, decaySec * 0.4},
                                     {baseHz * 8.93, 0.2, decaySec * 0.25}}};
    AddModes(dst, startSec, modes, gain);
}

// A brass-like note: two detuned saws whose filter opens with the attack, and late vibrato.
void AddBrass(std::vector<float>& dst, double startSec, double gateSec, double hz, double gain) {
    // The envelope is used twice below, for the level and for the filter cutoff, so changing it
    // alters the tone colour as well as the loudness.
    const Adsr env{0.03, 0.25, 0.8, 0.18};
    const int start = ToSamples(startSec);
    const int length = ToSamples(env.TotalSec(gateSec));
    Oscillator a(Wave::Saw, 0.0);
    // The different starting phase keeps the two saws from beginning in step. Together with the
    // 1.003 detune, about 1.2 Hz at 392 Hz, it gives a slow movement instead of one hard edge.
    Oscillator b(Wave::Saw, 0.37);
    Svf filter;
    // The second condition cuts off a tail that would run past the buffer, so a late note is
    // shortened rather than written out of bounds.
    for (int i = 0; i < length && start + i < static_cast<int>(dst.size()); ++i) {
        const double t = static_cast<double>(i) / kRate;
        // Vibrato stays at zero for the first 0.2 s, then grows to its full 0.4 percent at 0.45 s,
        // where (0.45 - 0.2) * 4 reaches 1. Short notes therefore start plain.
        const double vibrato = 1.0 + 0.004 * std::min(1.0, std::max(0.0, t - 0.2) * 4.0) * std::sin(kTwoPi * 5.5 * t);
        const double f = hz * vibrato;
        const double e = env.At(t, gateSec);
        // Opens over 40 ms and then relaxes towards 0.6. At t = 0.04 the value is 0.6 + 0.4 *
        // exp(-0.133), about 0.95.
        const double bright = std::min(1.0, t / 0.04) * (0.6 + 0.4 * std::exp(-t / 0.3));
        const float v = 0.5f * (a.Next(f) + b.Next(f * 1.003));
        // The cutoff is a multiple of the note's own frequency, from f up to 8f for an envelope
        // level of 1, so low and high notes keep a similar colour.
        const float y = filter.Low(v, f * (1.0 + 7.0 * bright * e), 0.9);
        dst[static_cast<std::size_t>(start + i)] += static_cast<float>(gain * e * y);
    }
}

}  // namespace

// Two identical buzzes start at 0 and 0.2 s. In each, a square at 150 Hz and a saw at 158 Hz drift
// past each other 8 times a second, which makes the tone rough instead of steady.
Clip SoundError() {
    auto x = Silence(0.42);
    const Adsr env{0.004, 0.06, 0.8, 0.03};
    for (double at : {0.0, 0.2}) {
        AddTone(x, at, 0.15, env, Wave::Square, Constant(150.0), 0.5);
        AddTone(x, at, 0.15, env, Wave::Saw, Constant(158.0), 0.5);
    }
    // Runs once over both buzzes, after the loop, so they share one filter and are equally dulled.
    LowPassAll(x, 2200.0);
    return FinishEffect(std::move(x));
}

Clip SoundCling() {
    auto x = Silence(0.7);
    // The modes at 2.32 and 2.33 times the base lie 22.4 Hz apart and interfere, which gives the
    // ring a fast shimmer. The higher two fade soonest.
    const std::array<Mode, 5> modes{{{2240.0, 1.0, 0.30},
                                     {2240.0 * 2.32, 0.55, 0.20},
                                     {2240.0 * 2.33, 0.35, 0.22},
                                     {2240.0 * 4.25, 0.3, 0.10},
                                     {2240.0 * 6.63, 0.15, 0.05}}};
    AddModes(x, 0.0, modes, 0.5);
    Rng rng(11);
    // A 10 ms burst of high noise on top of the onset supplies the contact sound that the pure
    // modes lack.
    AddNoise(x, 0.0, 0.01, rng, Hit(0.0005, 0.002), Pass::High, Constant(5000.0), 0.7, 0.4);
    return FinishEffect(std::move(x), 1.0, 20.0);
}

Clip SoundPickup() {
    auto x = Silence(0.8);
    // A rising C major arpeggio from C6 to C7. Notes start 65 ms apart, at 0, 0.065, 0.13 and
    // 0.195 s, and their modes ring on over one another because AddModes is never cut short here.
    const std::array<int, 4> notes{84, 88, 91, 96};
    for (std::size_t i = 0; i < notes.size(); ++i) {
        const double f = MidiToHz(notes[i]);
        // Only the last note gets the longer decay, so the figure ends on a ring. The test uses
        // the array size, so adding a note moves the long decay to the new last one.
        const double decay = i + 1 == notes.size() ? 0.28 : 0.16;
        const std::array<Mode, 3> modes{{{f, 1.0, decay}, {2.0 * f, 0.3, decay * 0.6}, {4.2 * f, 0.08, decay * 0.3}}};
        AddModes(x, 0.065 * static_cast<double>(i), modes, 0.45);
    }
    return FinishEffect(std::move(x), 1.0, 30.0);
}

// Two notes, B5 then E6, the second starting at exactly 0.075 s where the first one's gate closes.
// If the first gate changes, the second start must move with it or a gap or overlap appears.
Clip SoundCollect() {
    auto x = Silence(0.6);
    const Adsr first{0.002, 0.2, 0.9, 0.01};
    const Adsr second{0.002, 0.28, 0.0, 0.05};
    const double b5 = MidiToHz(83);
    const double e6 = MidiToHz(88);
    AddTone(x, 0.0, 0.075, first, Wave::Square, Constant(b5), 0.3);
    // The sine doubles the square at the same pitch, strengthening the fundamental against the
    // square's buzzy upper harmonics.
    AddTone(x, 0.0, 0.075, first, Wave::Sine, Constant(b5), 0.3);
    AddTone(x, 0.075, 0.45, second, Wave::Square, Constant(e6), 0.3);
    AddTone(x, 0.075, 0.45, second, Wave::Sine, Constant(e6), 0.3);
    LowPassAll(x, 7000.0);
    return FinishEffect(std::move(x), 1.0, 20.0);
}

Clip SoundBell() {
    auto x = Silence(2.5);
    // Partials of a bell relative to its strike note: hum, prime, minor-third tierce, quint,
    // nominal and the upper cluster. The doubled entries are a hair apart and beat slowly.
    const double f = MidiToHz(76);
    // The pairs are offset in hertz, not by ratio: 0.9 Hz swells about every 1.1 s and 1.7 Hz
    // about every 0.6 s. Transposing f therefore leaves the beat rates as they are.
    const std::array<Mode, 12> modes{{{0.5 * f, 0.35, 0.9},
                                      {1.0 * f, 0.6, 0.7},
                                      {1.0 * f + 0.9, 0.3, 0.7},
                                      {1.183 * f, 0.45, 0.6},
                                      {1.506 * f, 0.25, 0.5},
                                      {2.0 * f, 1.0, 0.55},
                                      {2.0 * f + 1.7, 0.4, 0.5},
                                      {2.514 * f, 0.3, 0.35},
                                      {2.662 * f, 0.35, 0.3},
                                      {3.011 * f, 0.25, 0.25},
                                      {4.166 * f, 0.2, 0.15},
                                      {5.433 * f, 0.12, 0.08}}};
    AddModes(x, 0.0, modes, 0.3);
    Rng rng(12);
    AddNoise(x, 0.0, 0.015, rng, Hit(0.0005, 0.003), Pass::Band, Constant(3500.0), 1.0, 0.3);
    return FinishEffect(std::move(x), 1.0, 400.0);
}

Clip SoundWin() {
    auto x = Silence(2.3);
    // Pick-up triplet up the C major triad, a short answer, then the held chord.
    const double g4 = MidiToHz(67), c5 = MidiToHz(72), e5 = MidiToHz(76), g5 = MidiToHz(79);
    // The triplet notes are gated for 0.10 s but start 0.12 s apart, which leaves a small
    // articulation between them. Simultaneous notes are separate calls that sum in the buffer,
    // with lower gains for the voices under the melody.
    AddBrass(x, 0.00, 0.10, g4, 0.35);
    AddBrass(x, 0.12, 0.10, c5, 0.35);
    AddBrass(x, 0.24, 0.10, e5, 0.35);
    AddBrass(x, 0.36, 0.28, g5, 0.35);
    AddBrass(x, 0.36, 0.28, e5, 0.2);
    AddBrass(x, 0.70, 0.12, e5, 0.35);
    AddBrass(x, 0.70, 0.12, c5, 0.2);
    // The final chord begins at 0.86 s and its gates close at 1.91 s, inside the 2.3 s buffer. The
    // noise wash and the low thump further down use the same start time, so move all of them
    // together.
    AddBrass(x, 0.86, 1.05, g5, 0.35);
    AddBrass(x, 0.86, 1.05, e5, 0.25);
    AddBrass(x, 0.86, 1.05, c5, 0.25);
    AddBrass(x, 0.86, 1.05, MidiToHz(60), 0.25);
    Rng rng(13);
    AddNoise(x, 0.86, 1.35, rng, Hit(0.002, 0.3), Pass::High, Constant(6000.0), 0.7, 0.05);
    AddTone(x, 0.86, 0.05, Adsr{0.001, 0.15, 0.0, 0.2}, Wave::Sine, Glide(110.0, 65.0, 0.3), 0.5);
    return FinishEffect(std::move(x), 2.0, 80.0);
}

Clip SoundLose() {
    auto x = Silence(2.3);
    // A soft, flute-like voice stepping down in C minor, settling on the tonic with a low chord.
    const std::array<std::array<double, 3>, 4> phrase{{{0.0, 0.30, 67}, {0.34, 0.30, 63}, {0.68, 0.30, 62}, {1.02, 0.85, 60}}};
    const Adsr env{0.04, 0.3, 0.75, 0.25};
    for (const auto& [at, gate, midi] : phrase) {
        const double f = MidiToHz(midi);
        const double start = at;
        auto pitch = [f, start](double t) {
            // The vibrato waits 0.25 s and reaches its full 0.6 percent at about 0.58 s. The first
            // three notes are gated for 0.30 s and hardly get any; the held last note gets it all.
            const double depth = std::min(1.0, std::max(0.0, t - 0.25) * 3.0) * 0.006;
            // The note's start time doubles as a phase offset in radians, so the notes do not all
            // begin their vibrato at the same point of the sine.
            return f * (1.0 + depth * std::sin(kTwoPi * 4.5 * t + start));
        };
        AddTone(x, at, gate, env, Wave::Triangle, pitch, 0.45);
        // The octave wraps the same pitch function, copied into the lambda, so its vibrato stays
        // exactly in step with the note below.
        AddTone(x, at, gate, env, Wave::Sine, [pitch](double t) { return 2.0 * pitch(t); }, 0.08);
    }
    const Adsr pad{0.15, 0.5, 0.7, 0.35};
    for (int midi : {48, 51, 55}) {
        AddTone(x, 1.02, 0.85, pad, Wave::Triangle, Constant(MidiToHz(midi)), 0.15);
    }
    LowPassAll(x, 3000.0);
    return FinishEffect(std::move(x), 3.0, 60.0);
}

Clip SoundFail() {
    auto x = Silence(1.65);
    // The muted-trombone "wah wah wah waaah": chromatic steps down, the filter opening and
    // closing on every note, the last one wobbling and sagging.
    struct Step {
        double at, gate;
        int midi;
    };
    const std::array<Step, 4> steps{{{0.0, 0.27, 62}, {0.32, 0.27, 61}, {0.64, 0.27, 60}, {0.96, 0.56, 59}}};
    const Adsr env{0.02, 0.2, 0.85, 0.08};
    for (std::size_t s = 0; s < steps.size(); ++s) {
        const Step& st = steps[s];
        const bool last = s + 1 == steps.size();
        const int start = ToSamples(st.at);
        const int length = ToSamples(env.TotalSec(st.gate));
        // Oscillators and filter are created anew for each note, so no phase or filter ringing
        // carries over from the one before.
        Oscillator saw(Wave::Saw);
        Oscillator sq(Wave::Square);
        Svf filter;
        for (int i = 0; i < length && start + i < static_cast<int>(x.size()); ++i) {
            const double t = static_cast<double>(i) / kRate;
            double semis = 0.0;
            if (last) {
                // After 0.15 s the last note sags at one semitone per 0.45 s, about 0.9 of a
                // semitone by the end of its gate at 0.56 s. The 6 Hz wobble of 0.35 semitones
                // fades in over the first 0.2 s.
                semis = -1.0 * std::max(0.0, t - 0.15) / 0.45 + 0.35 * std::min(1.0, t / 0.2) * std::sin(kTwoPi * 6.0 * t);
            }
            const double f = MidiToHz(st.midi + semis);
            // Clamping holds u at 1 during the release, where sin(pi) keeps the filter closed
            // instead of letting it open again.
            const double u = std::clamp(t / st.gate, 0.0, 1.0);
            // Ordinary notes open fully halfway through the gate. On the last one u * 1.6 reaches
            // 1 at u = 0.625, so the filter peaks near 0.175 s and has closed by 0.35 s, its
            // opening pulsing at the same 6 Hz as the pitch.
            const double wah = last ? std::sin(kPi * std::min(1.0, u * 1.6)) * (0.6 + 0.4 * std::sin(kTwoPi * 6.0 * t))
                                    : std::sin(kPi * u);
            const float v = 0.6f * saw.Next(f) + 0.4f * sq.Next(f);
            // The band centre moves between 350 and 1850 Hz; the floor at zero keeps it from
            // dropping below 350.
            const float y = filter.Band(v, 350.0 + 1500.0 * std::max(0.0, wah), 2.5);
            x[static_cast<std::size_t>(start + i)] += static_cast<float>(env.At(t, st.gate) * y);
        }
    }
    return FinishEffect(std::move(x), 3.0, 40.0);
}

Clip SoundFinish() {
    auto x = Silence(2.6);
    Rng rng(14);
    struct Rocket {
        double launch, flight, fromHz, toHz, bang;
    };
    // The first two flights overlap, the second launching at 0.45 s before the first ends at 0.55
    // s. Each rocket adds into the shared buffer, and all of them draw from one generator in this
    // order.
    const std::array<Rocket, 3> rockets{{{0.0, 0.55, 900.0, 2600.0, 0.8},
                                         {0.45, 0.5, 1100.0, 3000.0, 0.7},
                                         {1.0, 0.5, 800.0, 2300.0, 1.0}}};
    for (const Rocket& r : rockets) {
        // Whistle: a gliding tone wrapped in breath noise at the same pitch.
        const Curve pitch = Glide(r.fromHz, r.toHz, r.flight);
        const Curve swell = Swell(r.flight * 0.7, r.flight);
        {
            Oscillator osc(Wave::Sine);
            const int start = ToSamples(r.launch);
            // This loop has no check against the buffer length, so launch plus flight must stay
            // within the 2.6 s buffer. The latest flight here ends at 1.5 s.
            for (int i = 0; i < ToSamples(r.flight); ++i) {
                const double t = static_cast<double>(i) / kRate;
                const double warble = 1.0 + 0.01 * std::sin(kTwoPi * 23.0 * t);
                x[static_cast<std::size_t>(start + i)] += static_cast<float>(0.12 * swell(t) * osc.Next(pitch(t) * warble));
            }
        }
        // Uses the same swell and pitch curves as the whistle, so the breath follows it in level
        // and frequency; only the tone carries the 23 Hz warble.
        AddNoise(x, r.launch, r.flight, rng, swell, Pass::Band, pitch, 12.0, 0.1);
        // Bang: a low thump and a noise burst, then the crackle of the falling stars.
        const double bang = r.launch + r.flight + 0.03;
        AddTone(x, bang, 0.02, Adsr{0.001, 0.1, 0.0, 0.15}, Wave::Sine, Glide(120.0, 45.0, 0.2), 0.6 * r.bang);
        AddNoise(x, bang, 0.35, rng, Hit(0.001, 0.07), Pass::Low, Constant(1800.0), 0.7, 0.9 * r.bang);
        // Crackle lasts up to 0.9 s after the bang, capped at 2.45 s so a late rocket still leaves
        // room at the end of the buffer. The latest one here ends at 2.43 s.
        const double crackleEnd = std::min(2.45, bang + 0.9);
        for (int c = 0; c < 28; ++c) {
            const double at = bang + 0.05 + rng.Uniform() * (crackleEnd - bang - 0.08);
            // Later sparks are quieter. With a draw of 0.5 and the full 0.9 s span, the spark
            // comes 0.46 s after the bang and is scaled by about 0.49.
            const double fade = 1.0 - (at - bang) / (crackleEnd - bang);
            AddNoise(x, at, 0.012, rng, Hit(0.0003, 0.0025), Pass::Band, Constant(rng.Range(2500.0, 6500.0)), 1.5,
                     0.5 * r.bang * fade);
        }
    }
    return FinishEffect(std::move(x), 3.0, 150.0);
}

Clip SoundDead() {
    auto x = Silence(1.0);
    Rng rng(15);
    // Three layers form the impact: a falling low thump, a muffled noise body and, 5 ms later, a
    // brighter band of noise that sinks from 3000 to 1200 Hz like settling debris.
    AddTone(x, 0.0, 0.02, Adsr{0.001, 0.2, 0.0, 0.25}, Wave::Sine, Glide(130.0, 40.0, 0.3), 0.8);
    AddNoise(x, 0.0, 0.5, rng, Hit(0.001, 0.12), Pass::Low, Constant(700.0), 0.7, 1.4);
    AddNoise(x, 0.005, 0.6, rng, Hit(0.002, 0.15), Pass::Band, Glide(3000.0, 1200.0, 0.4), 0.8, 0.6);
    for (int i = 0; i < 9; ++i) {
        // Multiplying two draws crowds the pieces towards the beginning. Two draws of 0.5 give
        // 0.1775 s, where a single one would give 0.315 s.
        const double at = 0.04 + 0.55 * rng.Uniform() * rng.Uniform();
        // The latest possible start is 0.59 s for draws up to 1, so the factor stays above 0.15
        // and never turns negative.
        const double fade = 1.0 - at / 0.7;
        AddClink(x, at, rng.Range(1500.0, 3500.0), 0.12 * fade, rng.Range(0.03, 0.08));
    }
    return FinishEffect(std::move(x), 1.0, 80.0);
}

Clip Countdown() {
    auto x = Silence(0.24);
    // The same harmonic weights appear in CountdownStart, which makes the ticks and the final
    // signal sound like one instrument.
    const std::array<double, 3> harmonics{1.0, 0.2, 0.08};
    AddBeep(x, 0.0, 0.16, Adsr{0.003, 0.05, 0.85, 0.04}, Constant(880.0), 0.5, harmonics);
    return FinishEffect(std::move(x), 1.0, 10.0);
}

Clip CountdownStart() {
    auto x = Silence(0.85);
    const std::array<double, 3> harmonics{1.0, 0.2, 0.08};
    // An octave above the 880 Hz countdown tick and held much longer, with the tick's own pitch
    // added quietly underneath to tie the two together.
    AddBeep(x, 0.0, 0.6, Adsr{0.003, 0.15, 0.8, 0.2}, Constant(1760.0), 0.45, harmonics);
    AddBeep(x, 0.0, 0.6, Adsr{0.003, 0.15, 0.8, 0.2}, Constant(880.0), 0.2, harmonics);
    return FinishEffect(std::move(x), 1.0, 20.0);
}

Clip Turbo() {
    auto x = Silence(0.9);
    Rng rng(16);
    // One swell shapes both noise layers and the whine, so they rise and fall as one. It ends at
    // 0.88 s, just before the 0.9 s buffer does.
    const Curve swell = Swell(0.5, 0.88);
    AddNoise(x, 0.0, 0.9, rng, swell, Pass::Band, Glide(250.0, 5000.0, 0.75), 1.5, 0.9);
    AddNoise(x, 0.0, 0.9, rng, swell, Pass::Low, Constant(300.0), 0.7, 0.6);
    {
        // The spool whine rides on top of the air.
        Oscillator osc(Wave::Sine);
        const Curve pitch = Glide(1200.0, 3500.0, 0.8);
        for (std::size_t i = 0; i < x.size(); ++i) {
            const double t = static_cast<double>(i) / kRate;
            x[i] += static_cast<float>(0.05 * swell(t) * osc.Next(pitch(t)));
        }
    }
    return FinishEffect(std::move(x), 5.0, 20.0);
}

Clip Happy() {
    auto x = Silence(0.85);
    // A rising C major arpeggio, the mirror in mood of Sad. Starts are 80 ms apart but gates last
    // 120 ms, so neighbouring notes overlap by 40 ms.
    const std::array<int, 4> notes{72, 76, 79, 84};
    for (std::size_t i = 0; i < notes.size(); ++i) {
        const double f = MidiToHz(notes[i]);
        const bool last = i + 1 == notes.size();
        const Adsr env{0.003, last ? 0.3 : 0.12, 0.0, 0.05};
        const double gate = last ? 0.55 : 0.12;
        const double at = 0.08 * static_cast<double>(i);
        AddTone(x, at, gate, env, Wave::Triangle, Constant(f), 0.35);
        AddTone(x, at, gate, env, Wave::Sine, Constant(2.0 * f), 0.1);
    }
    return FinishEffect(std::move(x), 1.0, 30.0);
}

Clip Sad() {
    auto x = Silence(1.0);
    const std::array<int, 3> notes{76, 72, 69};
    for (std::size_t i = 0; i < notes.size(); ++i) {
        const double f = MidiToHz(notes[i]);
        const bool last = i + 1 == notes.size();
        const double at = 0.18 * static_cast<double>(i);
        const double gate = last ? 0.5 : 0.15;
        // Only the last note droops: after 0.15 s it falls at 0.4 semitones per second. At t = 0.5
        // that is 0.14 semitones, taking A4 from 440 to about 436.5 Hz.
        auto pitch = [f, last](double t) { return last ? f * std::pow(2.0, -0.4 * std::max(0.0, t - 0.15) / 12.0) : f; };
        AddTone(x, at, gate, Adsr{0.01, 0.2, 0.6, 0.15}, Wave::Square, pitch, 0.25);
    }
    LowPassAll(x, 1400.0);
    return FinishEffect(std::move(x), 2.0, 30.0);
}

Clip UiOpen() {
    auto x = Silence(0.1);
    const std::array<double, 2> harmonics{1.0, 0.15};
    // UiClose runs the same glide backwards with otherwise equal settings, so the two read as a
    // pair; change them together.
    AddBeep(x, 0.0, 0.04, Adsr{0.002, 0.03, 0.3, 0.04}, Glide(500.0, 1100.0, 0.06), 0.5, harmonics);
    return FinishEffect(std::move(x), 1.0, 10.0);
}

Clip UiClose() {
    auto x = Silence(0.1);
    const std::array<double, 2> harmonics{1.0, 0.15};
    AddBeep(x, 0.0, 0.04, Adsr{0.002, 0.03, 0.3, 0.04}, Glide(1100.0, 500.0, 0.06), 0.5, harmonics);
    return FinishEffect(std::move(x), 1.0, 10.0);
}

Clip UiSlide() {
    auto x = Silence(0.2);
    Rng rng(17);
    // The swell ends at 0.19 s, inside the 0.2 s buffer, while the band climbs to 4500 Hz, so the
    // rush is silent before the clip stops.
    AddNoise(x, 0.0, 0.2, rng, Swell(0.07, 0.19), Pass::Band, Glide(1500.0, 4500.0, 0.18), 1.2, 1.0);
    return FinishEffect(std::move(x), 2.0, 10.0);
}

Clip UiSelect() {
    auto x = Silence(0.2);
    const std::array<double, 3> harmonics{1.0, 0.2, 0.05};
    AddBeep(x, 0.0, 0.045, Adsr{0.002, 0.03, 0.7, 0.01}, Constant(MidiToHz(84)), 0.4, harmonics);
    // The second beep is a fifth higher, seven semitones, and starts 10 ms after the first gate
    // closes, so the two stay distinct.
    AddBeep(x, 0.055, 0.07, Adsr{0.002, 0.05, 0.5, 0.06}, Constant(MidiToHz(91)), 0.4, harmonics);
    return FinishEffect(std::move(x), 1.0, 10.0);
}

Clip Agh() {
    auto x = Silence(0.55);
    Rng rng(18);
    // Source: a falling, slightly rough glottal buzz; filter: the formants of an open "ah" that
    // close towards the back of the throat for the "gh".
    Oscillator glottis(Wave::Saw);
    std::array<Svf, 4> formants;
    OnePole tilt;
    double jitter = 0.0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        // A smoothed random walk. The weights add up to 1, so jitter stays within the range of the
        // draws, and it drifts slowly rather than hissing as raw noise would.
        jitter = 0.995 * jitter + 0.005 * rng.Bipolar();
        // The pitch falls geometrically from 195 to 120 Hz over 0.45 s and then holds; halfway, at
        // 0.225 s, it is about 153 Hz before jitter.
        const double f0 = 195.0 * std::pow(120.0 / 195.0, std::min(1.0, t / 0.45)) * (1.0 + 0.8 * jitter);
        // Runs from 0 at 0.22 s to 1 at 0.42 s and drives both the loudness and the first two
        // formants, so the voice weakens as the vowel closes.
        const double close = std::clamp((t - 0.22) / 0.2, 0.0, 1.0);
        // The voice fades in over 25 ms, sinks to a tenth as the throat closes, and then reaches
        // zero at 0.48 s.
        const double voice = std::min(1.0, t / 0.025) * (1.0 - 0.9 * close) * (t < 0.42 ? 1.0 : std::max(0.0, 1.0 - (t - 0.42) / 0.06));
        const float src = static_cast<float>(voice * (tilt.Low(glottis.Next(f0), 2500.0) + 0.08 * rng.Bipolar()));
        // Closing moves the lower formants from 750 and 1150 Hz to 450 and 1600 Hz; the upper two
        // stay put.
        const std::array<double, 4> freq{750.0 - 300.0 * close, 1150.0 + 450.0 * close, 2600.0, 3300.0};
        const std::array<double, 4> gain{1.0, 0.6, 0.25, 0.1};
        const std::array<double, 4> q{8.0, 10.0, 16.0, 18.0};
        double y = 0.0;
        for (std::size_t k = 0; k < formants.size(); ++k) {
            // The filters run in parallel on the same source sample, each keeping its own state
            // between samples.
            y += gain[k] * formants[k].Band(src, freq[k], q[k]);
        }
        // This assigns rather than adds, so the breath noise has to be mixed in after the loop.
        x[i] = static_cast<float>(y);
    }
    // The "gh": breath through a narrowed throat.
    AddNoise(x, 0.25, 0.28, rng, Swell(0.12, 0.28), Pass::Band, Constant(1700.0), 2.5, 0.35);
    return FinishEffect(std::move(x), 3.0, 30.0);
}

Clip Klock() {
    auto x = Silence(0.25);
    Rng rng(19);
    const std::array<Mode, 2> tick{{{1900.0, 0.5, 0.008}, {4100.0, 0.3, 0.005}}};
    const std::array<Mode, 3> knock{{{820.0, 1.0, 0.035}, {2150.0, 0.45, 0.02}, {3400.0, 0.2, 0.012}}};
    AddModes(x, 0.0, tick, 0.4);
    AddNoise(x, 0.0, 0.006, rng, Hit(0.0003, 0.0015), Pass::High, Constant(3000.0), 0.7, 0.3);
    // The knock follows the tick by 14 ms, too close to hear as a separate event but enough to
    // give a mechanical double contact. Each half has its own noise burst, high for the tick and
    // low for the knock.
    AddModes(x, 0.014, knock, 0.6);
    AddNoise(x, 0.014, 0.01, rng, Hit(0.0003, 0.002), Pass::Low, Constant(5000.0), 0.7, 0.5);
    return FinishEffect(std::move(x), 0.5, 20.0);
}

Clip Tiit() {
    auto x = Silence(0.25);
    AddTone(x, 0.0, 0.21, Adsr{0.004, 0.05, 0.9, 0.03}, Wave::Square, Constant(1400.0), 0.5);
    LowPassAll(x, 5000.0);
    return FinishEffect(std::move(x), 1.0, 8.0);
}

Clip Cring() {
    auto x = Silence(0.9);
    Rng rng(20);
    // A small bell's clapper trilling a few times before it is left to ring.
    const double f = 2600.0;
    const std::array<Mode, 5> bell{{{f, 1.0, 0.35}, {f * 1.52, 0.5, 0.25}, {f * 2.31, 0.35, 0.15}, {f * 2.97, 0.2, 0.1}, {f * 3.8, 0.1, 0.06}}};
    for (int i = 0; i < 6; ++i) {
        const double at = 0.03 * i;
        // Strikes land 30 ms apart while the modes ring far longer, so they pile up. The level
        // falls from 0.3 to 0.15 over the six strikes, leaving the last at 0.15 s to ring out.
        AddModes(x, at, bell, 0.3 * (1.0 - 0.1 * i));
        AddNoise(x, at, 0.004, rng, Hit(0.0002, 0.001), Pass::High, Constant(6000.0), 0.7, 0.15);
    }
    return FinishEffect(std::move(x), 0.5, 60.0);
}

Clip Failure() {
    auto x = Silence(0.85);
    const Curve pitch = Glide(320.0, 70.0, 0.7);
    Oscillator saw(Wave::Saw);
    Oscillator sq(Wave::Square);
    Svf filter;
    const Adsr env{0.01, 0.3, 0.85, 0.1};
    for (std::size_t i = 0; i < x.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double f = pitch(t);
        const double wobble = 0.75 + 0.25 * std::sin(kTwoPi * 12.0 * t);
        const float v = 0.5f * saw.Next(f) + 0.5f * sq.Next(f * 1.01);
        // The cutoff drops from 3000 Hz towards 600 Hz and is tied to the 0.85 s buffer length;
        // with a longer buffer and the same divisor it would keep falling below 600. The 12 Hz
        // wobble swings the level between 0.5 and 1.
        x[i] = static_cast<float>(env.At(t, 0.72) * wobble * filter.Low(v, 600.0 + 2400.0 * (1.0 - t / 0.85), 1.2));
    }
    return FinishEffect(std::move(x), 3.0, 20.0);
}

Clip Purchase() {
    auto x = Silence(1.5);
    Rng rng(21);
    // "Ka": the drawer's lever and latch.
    AddTone(x, 0.0, 0.01, Adsr{0.001, 0.02, 0.0, 0.04}, Wave::Sine, Glide(180.0, 90.0, 0.05), 0.6);
    AddNoise(x, 0.0, 0.08, rng, Hit(0.0005, 0.015), Pass::Band, Constant(1200.0), 1.0, 0.8);
    for (double at : {0.03, 0.055, 0.075}) {
        AddNoise(x, at, 0.01, rng, Hit(0.0003, 0.002), Pass::Band, Constant(rng.Range(2000.0, 3500.0)), 2.0, 0.3);
    }
    // "Ching": the big bright bell, then a few coins settling.
    const double f = 2093.0;
    // The second mode sits 3 Hz above the first with the same decay, so the bell beats three times
    // a second for as long as it rings.
    const std::array<Mode, 6> bell{{{f, 1.0, 0.5}, {f + 3.0, 0.5, 0.5}, {f * 1.41, 0.4, 0.35}, {f * 2.0, 0.5, 0.3}, {f * 2.52, 0.3, 0.2}, {f * 3.2, 0.15, 0.12}}};
    AddModes(x, 0.12, bell, 0.3);
    AddNoise(x, 0.12, 0.01, rng, Hit(0.0003, 0.002), Pass::High, Constant(5000.0), 0.7, 0.3);
    // The coins start at random between 0.2 and 0.55 s, after the bell at 0.12 s, and are kept
    // quiet so that they sit behind it.
    for (int i = 0; i < 6; ++i) {
        AddClink(x, 0.2 + 0.35 * rng.Uniform(), rng.Range(3000.0, 5500.0), 0.07, 0.04);
    }
    return FinishEffect(std::move(x), 0.5, 250.0);
}

}  // namespace soundgen
