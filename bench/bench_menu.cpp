// The menu scene: how long it takes to load (the scene built, its carousels filled and its first
// frame run) and what a frame costs while a carousel glides from item to item. Each headless (no
// renderer: layout, input, focus and the components) and offscreen (the software renderer draws
// every frame at 1280x720, text and vector art rasterised as the window would).
//
//   build/bench/bench_menu
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "ads/AdsManagerScript.h"
#include "engine/ads/DemoAdNetwork.h"
#include "engine/core/Engine.h"
#include "engine/input/Input.h"
#include "engine/render/Renderer.h"
#include "engine/resources/PreferenceStore.h"
#include "engine/resources/Resources.h"
#include "engine/ui/FocusSystem.h"
#include "engine/ui/UiSystem.h"
#include "menus/MapScrolling.h"
#include "scenes/GameScenes.h"
#include "state/GameController.h"

namespace {

// The game's systems as the app adds them, with or without a renderer.
struct MenuRig {
    eng::Engine engine;
    eng::InputSystem input{{.pollSdl = false}};
    eng::ads::DemoAdNetwork ads;
    eng::UiSystem ui;
    eng::FocusSystem focus;
    std::unique_ptr<eng::Renderer> renderer;

    explicit MenuRig(bool offscreen) {
        eng::Resources::SetRoot(CREST_RESOURCES);
        eng::PreferenceStore::Global().OpenInMemory();
        GameController::ResetClassStateForTests();
        AdsManagerScript::ResetClassStateForTests();
        // A returning player: the profile does not open over the track panel.
        eng::PreferenceStore::Global().SetString("playerName", "Ada");
        engine.AddSystem(&input);
        engine.AddSystem(&ads);
        engine.AddSystem(&ui);
        engine.AddSystem(&focus);
        if (offscreen) {
            eng::RendererDef def;
            def.backend = eng::RendererDef::Backend::Offscreen;
            renderer = eng::Renderer::Create(def).renderer;
            if (renderer) {
                renderer->AddPass(&ui);
                renderer->AddPass(&focus);
                renderer->AddPass(&ads);
                engine.AddSystem(renderer.get());
            }
        }
        RegisterGameScenes(engine);
    }
    ~MenuRig() {
        AdsManagerScript::ResetClassStateForTests();
        GameController::ResetClassStateForTests();
    }
    void Load() {
        engine.LoadSceneNow("MainScene");
        engine.RunFrame();  // first-frame steps: the carousels make their items
        engine.RunFrame();  // the items' first steps, the first full layout (and draw)
    }
};

void MenuSceneLoad(benchmark::State& state, bool offscreen) {
    MenuRig rig(offscreen);
    if (offscreen && !rig.renderer) {
        state.SkipWithError("no offscreen renderer");
        return;
    }
    // The first visit makes every sprite and text texture; later visits find them cached.
    const auto start = std::chrono::steady_clock::now();
    rig.Load();
    const std::chrono::duration<double, std::milli> first = std::chrono::steady_clock::now() - start;
    for (auto _ : state) rig.Load();
    state.counters["first visit ms"] = first.count();
    const eng::GameObject* tracks = eng::FindObject("Canvas/PanelMaps/Viewport/Content");
    state.counters["track cards"] = tracks ? tracks->ChildCount() : 0;
}

void MenuCarouselGlide(benchmark::State& state, bool offscreen) {
    MenuRig rig(offscreen);
    if (offscreen && !rig.renderer) {
        state.SkipWithError("no offscreen renderer");
        return;
    }
    rig.Load();
    auto* tracks = eng::FindObject("Canvas/PanelMaps/Viewport/Content")->GetComponent<MapScrolling>();
    bool right = true;
    long glidingFrames = 0;
    for (auto _ : state) {
        // Always under way: when the glide has settled, the next step starts, to and fro.
        if (!tracks->IsGliding()) {
            if (tracks->SelectedPanID() == tracks->PanCount() - 1) right = false;
            if (tracks->SelectedPanID() == 0) right = true;
            tracks->SlidePrevNext(right);
        }
        rig.engine.RunFrame();
        glidingFrames += tracks->IsGliding();
    }
    state.counters["gliding share"] = static_cast<double>(glidingFrames) / static_cast<double>(state.iterations());
}

}  // namespace

BENCHMARK_CAPTURE(MenuSceneLoad, headless, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(MenuSceneLoad, offscreen, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(MenuCarouselGlide, headless, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(MenuCarouselGlide, offscreen, true)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
