// Crestrun: the command line, the back-ends and the frame loop.

#include <SDL.h>  // on Android, SDL renames main() through this header

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "engine/ads/DemoAdNetwork.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Engine.h"
#include "engine/core/FramePacer.h"
#include "engine/core/FrameStats.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/network/NetworkSystem.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/platform/Platform.h"
#include "engine/platform/WindowOpener.h"
#include "engine/render/ArtCache.h"
#include "engine/render/FrameRateReadout.h"
#include "engine/render/Painter.h"
#include "engine/render/Renderer.h"
#include "engine/render/Text.h"
#include "engine/resources/PreferenceStore.h"
#include "engine/ui/FocusSystem.h"
#include "engine/ui/UiSystem.h"
#include "scenes/AppLifecycle.h"
#include "menus/OptionScript.h"
#include "scenes/GameScenes.h"
#include "scenes/PlayScript.h"
#include "scenes/LaunchOptions.h"
#include "scenes/NetworkLaunch.h"
#include "race/RaceRecorder.h"
#include "race/RaceReplays.h"
#include "scenes/RaceReplayScreens.h"
#include "scenes/RaceSession.h"
#include "state/SoundMix.h"
#include "state/ConfigKeys.h"


namespace {

constexpr double kTimeEpsilon = 1e-6;  // frames of 1/60 s summed in doubles land a hair short

// One line for --bench-frames: the frames after the first (which builds the scene's textures).
// Draw calls and fills per pixel are the last frame's; textures are those made per frame over the run.
std::string BenchFiguresJson(const eng::FrameStats& stats, const eng::Renderer& renderer, std::uint64_t texturesBefore) {
    const eng::Painter* painter = renderer.GetPainter();
    const double textures = painter && stats.Frames() > 0
                                ? static_cast<double>(painter->TexturesCreated() - texturesBefore) / static_cast<double>(stats.Frames())
                                : 0.0;
    char line[400];
    std::snprintf(line, sizeof line,
                  "{\"frames\":%zu,\"fps\":%.1f,\"frame_ms_median\":%.3f,\"frame_ms_p95\":%.3f,\"frame_ms_p99\":%.3f,"
                  "\"cpu_ms_per_frame\":%.3f,\"peak_rss_mib\":%.1f,\"draw_calls\":%d,\"fills_per_pixel\":%.2f,"
                  "\"textures_per_frame\":%.3f,\"redrawn\":%.3f}",
                  stats.Frames(), stats.FramesPerSecond(), stats.FrameMsPercentile(0.5), stats.FrameMsPercentile(0.95),
                  stats.FrameMsPercentile(0.99), stats.CpuMsPerFrame(), eng::Platform::PeakResidentMiB(),
                  painter ? painter->DrawCallsLastFrame() : 0,
                  painter && painter->Width() > 0 ? painter->FilledPixelsLastFrame() / (painter->Width() * painter->Height()) : 0.0,
                  textures, renderer.MeanRedrawn());
    return line;
}

// A stop request (Ctrl+C, a test ending a peer) ends the loop like --quit-after, so the run says
// goodbye to its peers and exits 0.
volatile std::sig_atomic_t g_StopRequested = 0;
// A signal can interrupt the program at almost any point, so the handler only sets a flag of the
// type the standard allows for this. The frame loop tests it once per turn, which lets the frame
// under way finish.
extern "C" void RequestStop(int) { g_StopRequested = 1; }

int CannotOpenWindow(const std::string& why) {
    std::fprintf(stderr, "cannot open a window (%s); run with --headless to play without one\n", why.c_str());
    return 1;
}

// What a window's first frame shows, and at what size: starts alike read the same art ahead.
std::string StartKey(const app::Options& options) {
    std::string key = options.renderer + ' ' + std::to_string(options.width) + 'x' + std::to_string(options.height);
    if (!options.replayPath.empty()) return key + " replay " + options.replayPath;
    if (const std::optional<RaceLaunch> race = CommandLineRace())
        return key + " race " + std::to_string(race->race) + ' ' + std::to_string(race->vehicle);
    return key + " scene " + options.scene;
}

// The art read ahead for the first frame is let go once that frame is shown, and at any return.
struct ReadAheadWindow {
    bool open = false;
    void End() {
        if (open) eng::ArtCache::EndReadAhead();
        open = false;
    }
    ~ReadAheadWindow() { End(); }
};

std::string KnownScenes(const eng::Engine& engine) {
    std::string names;
    for (const std::string& name : engine.SceneNames()) names += (names.empty() ? "" : ", ") + name;
    return names;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    const app::ParseResult parsed = app::ParseCommandLine(args);
    if (!parsed.error.empty()) {
        std::fprintf(stderr, "crestrun: %s\nrun 'crestrun --help' for the options\n", parsed.error.c_str());
        return 2;
    }
    const app::Options& options = parsed.options;
    if (options.help) {
        std::fputs(app::HelpText("crestrun").c_str(), stdout);
        return 0;
    }

    if (!options.headless) {
        if (eng::Platform::WindowOpener::Available()) eng::Platform::WindowOpener::KeepComposeTable();
        eng::Platform::OpenFontLibraryEarly();  // the first frame's text needs it
    }
    ReadAheadWindow readAhead;
    if (!options.headless) {
        // One thread for the art on two cores (the window's own thread mostly waits on the display).
        eng::ArtCache::StartReadAhead(StartKey(options), std::clamp(eng::Platform::UsableCores() - 1, 1, 3));
        readAhead.open = true;
    }
    ConfigKeys::LoadAndCheck();
    std::optional<RaceRecording> replay;
    if (!options.replayPath.empty()) {
        DecodedRecording decoded = LoadRecording(options.replayPath);
        if (decoded.recording && decoded.recording->contentHash != RaceContentHash(decoded.recording->map))
            decoded.error = options.replayPath + ": recorded on other content (the track or a vehicle has changed)";
        if (!decoded.error.empty()) {
            std::fprintf(stderr, "crestrun: --replay: %s\n", decoded.error.c_str());
            return 2;
        }
        replay = std::move(decoded.recording);
    }
    if (replay) {
        // A replay is watched, never played: nothing it does reaches the player's save.
        eng::PreferenceStore::Global().OpenInMemory();
    } else {
        eng::PreferenceStore::Global().Open(options.prefsPath.empty() ? eng::PreferenceStore::DefaultFile()
                                                                      : std::filesystem::path(options.prefsPath));
    }
    // A headless run (a test, a benchmark) needs its save at the end, not after every coin; a
    // purchase is still written when it is made.
    eng::PreferenceStore::Global().WriteAtEndOnly(options.headless);
    // A headless race measures its results' text at the finish; the font library (and SDL with
    // it) loads on its own thread while the race runs. After the save's writer thread has
    // started: loading holds the dynamic loader's lock, which starting a thread needs.
    if (options.headless) eng::Platform::OpenFontLibraryEarly();

    play::Parsed script;
    if (!options.playPath.empty()) {
        script = play::Load(options.playPath);
        if (!script.error.empty()) {
            std::fprintf(stderr, "crestrun: --play: %s\n", script.error.c_str());
            return 2;
        }
    }
    const bool scriptShoots = std::any_of(script.actions.begin(), script.actions.end(),
                                          [](const play::Action& a) { return a.kind == play::Action::Kind::Screenshot; });

    eng::Engine engine;
    // Scripted input goes in ahead of the input step, so it is read in the frame it is given.
    std::unique_ptr<play::Player> player;
    if (!options.playPath.empty()) {
        player = std::make_unique<play::Player>(std::move(script.actions), options.playPath,
                                                [](const std::string& path) {
                                                    eng::Renderer* r = eng::Renderer::Current();
                                                    if (!r) return std::string("no renderer");
                                                    eng::Status saved = r->SaveScreenshot(path);
                                                    return saved ? std::string{} : saved.message;
                                                },
                                                options.headless);
        engine.AddSystem(player.get());
    }
    eng::InputSystem input({.pollSdl = !options.headless});
    // The adverts take input before the UI sees it, and draw over it.
    eng::ads::DemoAdNetwork ads(eng::ads::DemoAdNetwork::DefFromConfig());
    eng::UiSystem ui;
    engine.AddSystem(&input);
    AppLifecycle life;  // the app leaving the screen and coming back
    engine.AddSystem(&life);
    engine.AddSystem(&ads);
    engine.AddSystem(&ui);
    eng::FocusSystem focus;
    engine.AddSystem(&focus);
    eng::PhysicsWorld physics;
    engine.AddSystem(&physics);
    eng::PreferenceFrameHook prefsHook;
    eng::NetworkSystem network(engine);
    ConfigureNetwork(network);

    eng::RendererDef def;
    def.backend = !options.headless              ? eng::RendererDef::Backend::Window
                  : !options.screenshotPath.empty() || scriptShoots ? eng::RendererDef::Backend::Offscreen
                                                    : eng::RendererDef::Backend::None;
    def.width = options.width;
    def.height = options.height;
    def.drawEveryFrame = false;  // offscreen: only the screenshot frame is drawn
    def.vsync = options.benchFrames == 0;
    def.drawing = options.renderer == "gpu"        ? eng::RendererDef::Drawing::Gpu
                  : options.renderer == "software" ? eng::RendererDef::Drawing::Software
                                                   : eng::RendererDef::Drawing::Auto;
    eng::Renderer::Created created = eng::Renderer::Create(def);
    if (!created.renderer) {
        if (def.backend == eng::RendererDef::Backend::Window) return CannotOpenWindow(created.error);
        std::fprintf(stderr, "crestrun: %s\n", created.error.c_str());
        return 1;
    }
    eng::Renderer& renderer = *created.renderer;
    renderer.AddPass(&ui);
    renderer.AddPass(&focus);
    renderer.AddPass(&ads);
    engine.AddSystem(&renderer);
    input.SetScreenSize(def.width, def.height);

    eng::AudioSystem audio(options.headless ? eng::AudioSystem::Backend::Headless : eng::AudioSystem::Backend::Device);
    SoundMix::Apply(audio);

    RegisterGameScenes(engine);
    std::string first = options.scene;
    if (first.empty()) first = engine.SceneNameAt(0).value_or("");
    if (!engine.HasScene(first)) {
        std::fprintf(stderr, "crestrun: unknown scene '%s' (scenes: %s)\n", first.c_str(), KnownScenes(engine).c_str());
        return 2;
    }
    const bool networked = LaunchOptions::Has("host") || LaunchOptions::Has("join");
    if (replay) {
        PrepareReplayState(*replay);
        const RaceLaunch launch{replay->map, replay->distance, replay->enemies, replay->level, replay->vehicle};
        RaceReplays::Queue(*replay, /*spectator=*/!options.headless);
        if (std::string why = StartRace(engine, launch); !why.empty()) {
            std::fprintf(stderr, "crestrun: --replay: %s\n", why.c_str());
            return 2;
        }
    } else if (const std::optional<RaceLaunch> race = CommandLineRace(); race && !networked) {
        if (std::string why = StartRace(engine, *race); !why.empty()) {
            std::fprintf(stderr, "crestrun: --race: %s\n", why.c_str());
            return 2;
        }
    } else {
        engine.LoadSceneNow(first);
    }
    // From here on the save is committed at every frame's end and written out before each scene is
    // built. The start-up's own scene loads do not wait for that write (with its fsync, up to a
    // few hundred ms on a busy disk): what they would flush is only what the start itself set
    // (the command line's race, a new save's first values), which the first frame's commit hands
    // to the writer thread without holding the frame.
    engine.AddSystem(&prefsHook);
    if (std::string why = StartCommandLineNetwork(options.headless && options.quitAfterSec < 0.0, options.headless); !why.empty()) {
        std::fprintf(stderr, "crestrun: %s\n", why.c_str());
        return 1;
    }
    std::signal(SIGTERM, RequestStop);
    std::signal(SIGINT, RequestStop);

    const bool benchmark = options.benchFrames > 0;
    const bool paced = (!options.headless || options.realtime) && !benchmark;
    eng::FramePacer pacer(eng::Time::kFrameDeltaTime);
    eng::FrameStats stats(benchmark);
    eng::FrameRateReadout readout(stats);
    eng::FrameRateReadout::Shown(options.showFps || eng::PreferenceStore::Global().GetInt(OptionScript::kShowFpsKey) == 1);
    renderer.AddPass(&readout);
    // Without vsync the frame is shown when it is due, not when its drawing happened to end.
    renderer.LeavePresentToApp(paced && !renderer.VSync());
    renderer.SetFramePeriod(paced ? eng::Time::kFrameDeltaTime : 0.0);
    bool screenshotPending = !options.screenshotPath.empty();
    int exitCode = 0;
    std::uint64_t texturesAtStart = 0;
    while (!engine.QuitRequested() && !g_StopRequested) {
        stats.FrameStarted(eng::Platform::WallSeconds(), benchmark ? eng::Platform::ProcessCpuSeconds() : 0.0);
        if (benchmark && static_cast<long>(stats.Frames()) >= options.benchFrames) break;
        if (benchmark && stats.Frames() == 0 && renderer.GetPainter()) texturesAtStart = renderer.GetPainter()->TexturesCreated();
        // Fills are counted in the last frames only: counting clips every triangle, which the
        // frames measured must not pay.
        if (benchmark && renderer.GetPainter() && static_cast<long>(stats.Frames()) + 3 >= options.benchFrames)
            renderer.GetPainter()->CountFills(true);
        // A replay runs the frames of its recording; the spectator's fast-forward runs several a
        // tick and a paused replay none .
        const int frames = RaceReplayer::FramesPerTick();
        const double frameSec = replay ? replay->frameSec : eng::Time::kFrameDeltaTime;
        if (frames == 0) {
            // A paused replay runs no frame of the scene (every frame moves the race); the
            // spectator's controls still take input and the frame is drawn again.
            engine.RunSystemsOnly(frameSec);
            SpectatorBar::PausedTick();
        }
        for (int i = 0; i < frames && !engine.QuitRequested(); ++i) engine.RunFrame(frameSec);
        if (replay && options.headless && RaceReplayer::Current() && RaceReplayer::Current()->IsStalled()) {
            std::fprintf(stderr, "crestrun: --replay: the race did not end where its recording did\n");
            exitCode = 1;
            break;
        }
        const double now = eng::Time::UnscaledNow();
        if (screenshotPending && now + kTimeEpsilon >= options.screenshotAtSec) {
            screenshotPending = false;
            if (eng::Status saved = renderer.SaveScreenshot(options.screenshotPath); !saved) {
                std::fprintf(stderr, "crestrun: %s\n", saved.message.c_str());
                exitCode = 1;
                break;
            }
            std::fprintf(stderr, "screenshot: frame %lld at %.3f s -> %s\n", static_cast<long long>(eng::Time::FrameCount()),
                         now, options.screenshotPath.c_str());
            // Headless with nothing else to wait for: the picture was the point of the run.
            if (options.headless && options.quitAfterSec < 0.0) break;
        }
        if (options.quitAfterSec >= 0.0 && now + kTimeEpsilon >= options.quitAfterSec) break;
        if (paced) {
            const double deadline = pacer.NextDeadline(eng::Platform::WallSeconds());
            // A present that waited for the display has paced the frame already; sleeping too
            // would miss the next refresh. A driver that offers vsync and does not wait gets the
            // sleep like any other.
            const bool presentWaited = renderer.VSync() && stats.LastFrameSec() >= 0.8 * pacer.PeriodSec();
            if (!presentWaited) eng::Platform::SleepUntil(deadline);
        }
        renderer.Present();
        if (!renderer.WindowError().empty()) return CannotOpenWindow(renderer.WindowError());
        // The first frame is on the screen: the sound card's opening no longer takes a core from it.
        audio.StartDevice();
        readAhead.End();
    }
    renderer.RemovePass(&readout);
    // A run that ended before its first frame was shown still learns whether it had a window.
    if (!renderer.WindowError().empty()) return CannotOpenWindow(renderer.WindowError());
    if (benchmark) std::printf("%s\n", BenchFiguresJson(stats, renderer, texturesAtStart).c_str());
    // A full disk gets a few seconds to make room; what is still unsaved is named in the log.
    // A race being watched holds the save's changes back; what it set aside goes back first.
    RaceReplays::EndWatch();
    eng::PreferenceStore::Global().FlushAtExit();
    RaceReplays::Flush();
    if (CommandLineJoinFailed() && exitCode == 0) exitCode = 1;
    if (player && !player->Error().empty()) {
        std::fprintf(stderr, "crestrun: --play: %s\n", player->Error().c_str());
        exitCode = 1;
    }
#ifndef CREST_SANITIZED
    // With the save and the recordings written, a headless run has nothing left to hand back: the
    // scene, the physics world and the caches would be taken apart only for the process to end.
    // A networked run stays to say goodbye to its peers; a sanitized build tears down so that its
    // leak check sees everything.
    if (options.headless && !networked) eng::Platform::ExitNow(exitCode);
#endif
    return exitCode;
}
