// The game's sound as a player hears it: the mix the sound card gets, rendered by the same mixer
// and limiter as the device (the Manual backend pulls it in step with the frames, 735 stereo frames
// per 1/60 s frame, so a race renders in a second instead of in real time). Prints, per case:
//   - integrated loudness in LUFS (K-weighted, gated as for broadcast: 400 ms blocks, 75 %
//     overlap, absolute gate -70 LUFS, relative gate -10 LU), and the RMS level in dBFS;
//   - the sample peak in dBFS and the fraction of samples at full scale (clipped).
// Cases: a 250 m race with no opponents and with five (the driving aid at the pedals, a fresh
// track and seed each run), and 20 s of the menu.
//
//   bench/bench_sound [--runs N, default 4] [--unity] [--solo music|engines|effects]
//   --unity: every group gain 1, the old levels; --solo: the other groups silent, to tune one.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "bench/rig/RaceRig.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Engine.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/resources/PreferenceStore.h"
#include "engine/resources/Resources.h"
#include "engine/ui/UiSystem.h"
#include "race/GameManagerOffline.h"
#include "scenes/GameScenes.h"
#include "scenes/LaunchOptions.h"
#include "scenes/RaceSession.h"
#include "state/GameController.h"
#include "state/SoundMix.h"

namespace {

constexpr int kRate = eng::AudioSystem::kDeviceRate;
constexpr int kFramesPerFrame = kRate / 60;

// A biquad in direct form I, for the K-weighting.
struct Biquad {
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    double Run(double x) {
        const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }
};

// The two stages of the K-weighting at our rate: a high shelf of about +4 dB above 1.7 kHz (the
// head) and a high pass near 38 Hz.
std::array<Biquad, 2> KWeighting() {
    const double pi = 3.14159265358979323846;
    Biquad shelf, pass;
    {
        const double f0 = 1681.974450955533, gainDb = 3.999843853973347, q = 0.7071752369554196;
        const double a = std::pow(10.0, gainDb / 40.0), w = 2.0 * pi * f0 / kRate, c = std::cos(w);
        const double alpha = std::sin(w) / (2.0 * q), sa = 2.0 * std::sqrt(a) * alpha;
        const double a0 = (a + 1) - (a - 1) * c + sa;
        shelf.b0 = a * ((a + 1) + (a - 1) * c + sa) / a0;
        shelf.b1 = -2 * a * ((a - 1) + (a + 1) * c) / a0;
        shelf.b2 = a * ((a + 1) + (a - 1) * c - sa) / a0;
        shelf.a1 = 2 * ((a - 1) - (a + 1) * c) / a0;
        shelf.a2 = ((a + 1) - (a - 1) * c - sa) / a0;
    }
    {
        const double f0 = 38.13547087602444, q = 0.5003270373238773;
        const double w = 2.0 * pi * f0 / kRate, c = std::cos(w), alpha = std::sin(w) / (2.0 * q);
        const double a0 = 1 + alpha;
        pass.b0 = (1 + c) / 2 / a0;
        pass.b1 = -(1 + c) / a0;
        pass.b2 = (1 + c) / 2 / a0;
        pass.a1 = -2 * c / a0;
        pass.a2 = (1 - alpha) / a0;
    }
    return {shelf, pass};
}

struct Meter {
    std::array<std::array<Biquad, 2>, 2> k{KWeighting(), KWeighting()};
    std::vector<double> quarters;  // K-weighted power of each 100 ms, both channels summed
    double quarterSum = 0.0;
    int quarterFrames = 0;
    double squares = 0.0;
    long long samples = 0, clipped = 0;
    int peak = 0;

    void Add(const std::int16_t* stereo, int frames) {
        for (int f = 0; f < frames; ++f) {
            double power = 0.0;
            for (int ch = 0; ch < 2; ++ch) {
                const int v = stereo[2 * f + ch];
                peak = std::max(peak, std::abs(v));
                if (v >= 32767 || v <= -32767) ++clipped;
                const double x = v / 32768.0;
                squares += x * x;
                const double y = k[ch][1].Run(k[ch][0].Run(x));
                power += y * y;
            }
            samples += 2;
            quarterSum += power;
            if (++quarterFrames == kRate / 10) {
                quarters.push_back(quarterSum / quarterFrames);
                quarterSum = 0.0;
                quarterFrames = 0;
            }
        }
    }
    static double Lufs(double power) { return -0.691 + 10.0 * std::log10(std::max(power, 1e-20)); }
    double Integrated() const {
        std::vector<double> blocks;
        for (std::size_t i = 3; i < quarters.size(); ++i)
            blocks.push_back((quarters[i - 3] + quarters[i - 2] + quarters[i - 1] + quarters[i]) / 4.0);
        double sum = 0.0;
        int n = 0;
        for (double b : blocks)
            if (Lufs(b) > -70.0) sum += b, ++n;
        if (n == 0) return -70.0;
        const double relative = Lufs(sum / n) - 10.0;
        sum = 0.0;
        n = 0;
        for (double b : blocks)
            if (Lufs(b) > -70.0 && Lufs(b) > relative) sum += b, ++n;
        return n ? Lufs(sum / n) : -70.0;
    }
    double RmsDb() const { return 10.0 * std::log10(std::max(squares / std::max(samples, 1LL), 1e-20)); }
    double PeakDb() const { return 20.0 * std::log10(std::max(peak, 1) / 32768.0); }
    double ClippedPct() const { return 100.0 * static_cast<double>(clipped) / std::max(samples, 1LL); }
};

int g_Solo = -1;  // a group heard alone, or -1

struct Game {
    eng::AudioSystem audio{eng::AudioSystem::Backend::Manual};  // first in, last out
    rig::Game game;
    eng::Engine& engine = game.engine;

    explicit Game(bool unity) {
        if (!unity) SoundMix::Apply(audio);
        for (int g = 0; g < eng::AudioSystem::kGroups; ++g)
            if (g_Solo >= 0 && g != g_Solo) audio.GroupGain(static_cast<eng::AudioSystem::Group>(g), 0.0f);
    }
    void Frame(Meter& meter) {
        engine.RunFrame();
        std::int16_t out[2 * kFramesPerFrame];
        audio.Render(out, kFramesPerFrame);
        meter.Add(out, kFramesPerFrame);
    }
};

bool ResultShown() {
    const eng::GameObject* panel = eng::FindObject("HUD/PanelFinish");
    return panel && panel->ActiveInHierarchy();
}

void Print(const std::string& what, const Meter& m) {
    std::printf("%-44s %6.1f LUFS  RMS %6.1f dBFS  peak %6.2f dBFS  clipped %.3f %%\n", what.c_str(), m.Integrated(),
                m.RmsDb(), m.PeakDb(), m.ClippedPct());
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 4;
    bool unity = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--runs" && i + 1 < argc) runs = std::max(1, std::atoi(argv[++i]));
        else if (arg == "--unity") unity = true;
        else if (arg == "--solo" && i + 1 < argc) {
            const std::string g = argv[++i];
            g_Solo = g == "effects" ? 0 : g == "music" ? 1 : g == "engines" ? 2 : -2;
            if (g_Solo < -1) return 2;
        }
        else {
            std::fprintf(stderr, "usage: bench_sound [--runs N] [--unity] [--solo music|engines|effects]\n");
            return 2;
        }
    }
    eng::Resources::SetRoot(CREST_RESOURCES);
    std::random_device device;
    std::mt19937 pick(device());
    std::printf("mix: %s\n", unity ? "every group at 1 (the old levels)" : "the game's group gains");
    for (const int enemies : {0, 5}) {
        Meter all;
        for (int run = 0; run < runs; ++run) {
            const unsigned seed = pick();
            const int track = static_cast<int>(pick() % 8);
            rig::FreshGame(seed);
            LaunchOptions::Set("autodrive", "");
            Game game(unity);
            if (std::string why = StartRace(game.engine, {.race = track, .distance = 250, .enemies = enemies});
                !why.empty()) {
                std::fprintf(stderr, "bench_sound: %s\n", why.c_str());
                return 1;
            }
            Meter one;
            int after = -1;
            for (int frame = 0; frame < 60 * 300 && after < 3 * 60; ++frame) {
                game.engine.RunFrame();
                std::int16_t out[2 * kFramesPerFrame];
                game.audio.Render(out, kFramesPerFrame);
                one.Add(out, kFramesPerFrame);
                all.Add(out, kFramesPerFrame);
                if (after >= 0 || ResultShown()) ++after;
            }
            Print("race 250 m, track " + std::to_string(track) + ", " + std::to_string(enemies) + " opponents, seed " +
                      std::to_string(seed),
                  one);
        }
        Print("race 250 m, " + std::to_string(enemies) + " opponents, all runs", all);
    }
    {
        rig::FreshGame(pick());
        Game game(unity);
        GameController::IsMultiplayer(false);
        if (!game.engine.LoadSceneNow("MainScene")) return 1;
        Meter menu;
        for (int frame = 0; frame < 20 * 60; ++frame) game.Frame(menu);
        Print("menu, 20 s", menu);
    }
    return 0;
}
