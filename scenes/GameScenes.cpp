/*
 * Gives the engine one builder function for each scene, under a name and a build index, after the
 * vehicle templates are registered; the report hook is added when that flag is set.
 */
#include "scenes/GameScenes.h"

#include <string>

#include "scenes/BenchScene.h"
#include "scenes/LaunchOptions.h"
#include "scenes/MenuScene.h"
#include "scenes/TitleScene.h"
#include "scenes/VehicleReport.h"
#include "scenes/VehicleTemplates.h"
#include "scenes/TrackScene.h"
#include "state/Catalogue.h"
#include "state/GameController.h"

void RegisterGameScenes(eng::Engine& engine) {
    RegisterVehicleTemplates();
    engine.RegisterScene("Bench", -1, BuildBenchScene);
    if (LaunchOptions::IsReport()) VehicleReport::Install(engine);
    engine.RegisterScene(GameController::FIRST_SCENE, Catalogue::kFirstSceneBuildIndex, scenes::BuildTitleScene);
    engine.RegisterScene(GameController::MAIN_SCENE, Catalogue::kMainSceneBuildIndex, scenes::BuildMenuScene);
    // The lambda copies i, so each track's builder keeps its own map number after the loop has
    // ended.
    for (int i = 0; i < Catalogue::kPlayableMaps; ++i)
        engine.RegisterScene(std::string(Catalogue::MapId(i)), Catalogue::MapSceneBuildIndex(i),
                             [i](eng::Scene& scene) { scenes::BuildTrackScene(scene, i); });
}
