#pragma once
// Loop-based music: instruments render single notes, a Loop places them on its beat grid and
// wraps anything that sounds past the end back to the start, so the finished track repeats
// without a seam. Bus effects run circularly over the loop for the same reason.

#include <cstdint>
#include <vector>

#include "Dsp.h"

namespace soundgen::music {

struct Note {
    double beat;   // from the start of the loop
    double beats;  // how long the key is held
    int midi;
    double velocity = 1.0;
};

class Loop {
public:
    // bpm must give a whole number of samples per beat, so the loop is an exact number of bars.
    Loop(int bpm, int bars, int beatsPerBar = 4);

    std::size_t Samples() const { return m_Samples; }
    double SecPerBeat() const { return 60.0 / m_Bpm; }
    std::vector<float> NewBus() const { return std::vector<float>(m_Samples, 0.0f); }

    // Adds sound starting at beat; whatever runs past the loop's end continues at its start.
    void Place(std::vector<float>& bus, double beat, const std::vector<float>& sound, double gain) const;

    // Every event sits this far after its beat so the loop point falls in the quiet before the
    // downbeat; see Master.
    static constexpr std::size_t kLeadInSamples = 400;

private:
    int m_Bpm;
    std::size_t m_SamplesPerBeat;
    std::size_t m_Samples;
};

// An instrument renders one note held for gateSec, including its release.
using Instrument = std::vector<float> (*)(double hz, double gateSec, double velocity);

void Play(const Loop& loop, std::vector<float>& bus, const std::vector<Note>& notes, Instrument instrument, double gain);

// Pitched instruments.
std::vector<float> EPiano(double hz, double gateSec, double velocity);
std::vector<float> Vibes(double hz, double gateSec, double velocity);
std::vector<float> RoundBass(double hz, double gateSec, double velocity);
std::vector<float> SynthBass(double hz, double gateSec, double velocity);
std::vector<float> Pad(double hz, double gateSec, double velocity);
std::vector<float> Stab(double hz, double gateSec, double velocity);
std::vector<float> Lead(double hz, double gateSec, double velocity);

// Drums, from swept sines and noise; the seed picks the noise so repeated hits differ a little.
std::vector<float> Kick(double velocity);
std::vector<float> Snare(double velocity, std::uint64_t seed);
std::vector<float> Rim(double velocity, std::uint64_t seed);
std::vector<float> ClosedHat(double velocity, std::uint64_t seed);
std::vector<float> OpenHat(double velocity, std::uint64_t seed);
std::vector<float> Shaker(double velocity, std::uint64_t seed);
std::vector<float> Crash(double velocity, std::uint64_t seed);
std::vector<float> Tom(double hz, double velocity);

// Circular bus effects: their tails wrap into the loop's start.
void Reverb(std::vector<float>& loop, double feedback, double damping);
void Echo(std::vector<float>& loop, std::size_t delaySamples, double feedback, double toneHz);

// Removes DC, moves the loop point onto a zero crossing within the lead-in and normalises to
// -3 dBFS.
Clip Master(std::vector<float> mix);

}  // namespace soundgen::music
