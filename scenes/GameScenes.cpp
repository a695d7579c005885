#include "scenes/GameScenes.h"

#include <string>

#include "engine/ui/Label.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiFactory.h"
#include "scenes/BenchScene.h"
#include "scenes/LaunchOptions.h"
#include "scenes/MenuScene.h"
#include "scenes/SceneCommon.h"
#include "scenes/TitleScene.h"
#include "scenes/VehicleReport.h"
#include "scenes/VehicleTemplates.h"
#include "state/Catalogue.h"
#include "state/GameController.h"

namespace {

// A track scene until the tracks are built: the track's name and a way back to the menu.
void BuildPlaceholderTrack(eng::Scene& scene, int mapIndex) {
    scenes::CreateMainCamera(scene, eng::Color::Hex(0x4fb0ea));
    GameController& controller = scenes::CreateGameControllerObject(scene);
    scenes::CreateMusicPlayer(scene, scenes::SceneMusic::Race);
    eng::Ref<GameController> gc(&controller);
    eng::GameObject& canvas = eng::CreateCanvas("Canvas");
    eng::Label& name = eng::CreateLabel(canvas, "TrackName", "<b>" + std::string(Catalogue::MapName(mapIndex)) + "</b>", 72.0f);
    eng::RectTransform::Of(name.gameObject()).Place({0.5f, 0.5f}, {0.0f, 60.0f}, {900.0f, 100.0f});
    eng::Button& menu = scenes::CreateMenuButton(canvas, "ButtonMenu", "ButtonOrange", "Menu");
    eng::RectTransform::Of(menu.gameObject()).Place({0.5f, 0.5f}, {0.0f, -90.0f}, {360.0f, 110.0f});
    menu.onClick.AddListener([gc] {
        if (GameController* c = gc.Get()) c->LoadMainScene();
    });
}

}  // namespace

void RegisterGameScenes(eng::Engine& engine) {
    RegisterVehicleTemplates();
    engine.RegisterScene("Bench", -1, BuildBenchScene);
    if (LaunchOptions::IsReport()) VehicleReport::Install(engine);
    engine.RegisterScene(GameController::FIRST_SCENE, Catalogue::kFirstSceneBuildIndex, scenes::BuildTitleScene);
    engine.RegisterScene(GameController::MAIN_SCENE, Catalogue::kMainSceneBuildIndex, scenes::BuildMenuScene);
    for (int i = 0; i < Catalogue::kPlayableMaps; ++i)
        engine.RegisterScene(std::string(Catalogue::MapId(i)), Catalogue::MapSceneBuildIndex(i),
                             [i](eng::Scene& scene) { BuildPlaceholderTrack(scene, i); });
}
