// Cost of the engine's frame loop headless: an empty frame, and a frame of the title scene with
// its UI (no renderer), so a regression in the per-frame walk shows up as a figure.
#include <benchmark/benchmark.h>

#include "engine/core/Engine.h"
#include "engine/resources/PreferenceStore.h"
#include "engine/resources/Resources.h"
#include "scenes/GameScenes.h"
#include "state/GameController.h"

static void BM_EmptyHeadlessFrame(benchmark::State& state) {
    eng::Engine engine;
    for (auto _ : state) engine.RunFrame();
}
BENCHMARK(BM_EmptyHeadlessFrame);

static void BM_TitleSceneFrame(benchmark::State& state) {
    eng::Resources::SetRoot(CREST_RESOURCES);
    eng::PreferenceStore::Global().OpenInMemory();
    GameController::ResetClassStateForTests();
    {
        eng::Engine engine;
        RegisterGameScenes(engine);
        engine.LoadSceneNow("FirstScene");
        for (auto _ : state) engine.RunFrame();
    }
    GameController::ResetClassStateForTests();
}
BENCHMARK(BM_TitleSceneFrame);

BENCHMARK_MAIN();
