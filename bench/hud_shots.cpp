// Pictures of the race HUD in every state a player meets, at the three screen shapes the game is
// laid out for (1280x720, a phone's 19.5:9 at 1560x720, a tablet's 4:3 at 1024x768), for a
// person to look at: the countdown, the race with the rank panel open, low fuel, out of fuel, the
// finish with its fireworks, the rank panel with three-digit times, and the result panel.
//
//   bench/hud_shots [folder, default /tmp/crestrun_hud]
//
// The race is City, 500 m, five opponents, nobody at the pedals but this program: it sets the
// tank and moves the player's vehicle to reach each state quickly.
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "bench/rig/RaceRig.h"
#include "engine/core/Engine.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/physics/Physics2D.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/render/Renderer.h"
#include "engine/resources/PreferenceStore.h"
#include "engine/resources/Resources.h"
#include "engine/ui/UiSystem.h"
#include "race/GameManagerOffline.h"
#include "race/PlayerInfo.h"
#include "race/RaceReplays.h"
#include "scenes/GameScenes.h"
#include "scenes/LaunchOptions.h"
#include "scenes/RaceSession.h"
#include "state/GameController.h"
#include "vehicle/VehicleController.h"

namespace {

struct Size {
    int w, h;
};

int Shoot(const std::filesystem::path& folder, Size size) {
    rig::FreshGame(3);

    eng::Engine engine;
    eng::InputSystem input{eng::InputSystem::Def{.pollSdl = false}};
    eng::UiSystem ui;
    eng::RendererDef def;
    def.backend = eng::RendererDef::Backend::Offscreen;
    def.width = size.w;
    def.height = size.h;
    def.drawEveryFrame = false;
    eng::Renderer::Created created = eng::Renderer::Create(def);
    if (!created.renderer) {
        std::fprintf(stderr, "hud_shots: %s\n", created.error.c_str());
        return 1;
    }
    eng::PhysicsWorld physics;
    engine.AddSystem(&input);
    engine.AddSystem(&ui);
    engine.AddSystem(&physics);
    created.renderer->AddPass(&ui);
    engine.AddSystem(created.renderer.get());
    RegisterGameScenes(engine);

    int failures = 0;
    const std::string tag = std::to_string(size.w) + "x" + std::to_string(size.h);
    auto frames = [&](double seconds) {
        for (int i = 0; i < static_cast<int>(seconds * 60.0 + 0.5); ++i) engine.RunFrame();
    };
    auto shot = [&](const char* name) {
        const std::filesystem::path file = folder / (tag + "_" + name + ".png");
        if (eng::Status saved = created.renderer->SaveScreenshot(file); !saved) {
            std::fprintf(stderr, "hud_shots: %s\n", saved.message.c_str());
            ++failures;
        } else {
            std::printf("%s\n", file.c_str());
        }
    };

    if (!StartRace(engine, {.race = 0, .distance = 500, .enemies = 5, .level = 0, .vehicle = 0}).empty()) return 1;
    frames(2.2);
    shot("countdown");
    GameController::IsGasPressed(true);
    frames(20.0);
    shot("race");
    GameController::Fuel(35);
    frames(0.4);
    shot("lowfuel");
    GameController::Fuel(0);
    frames(0.5);
    shot("outoffuel");

    // To the line: the player's vehicle a little short of it, with fuel to get there.
    GameController::Fuel(180);
    frames(0.1);
    if (VehicleController* player = VehicleController::FindLocalPlayer()) {
        const eng::Vec3 p = player->gameObject().Position();
        const float x = static_cast<float>(GameController::MapDistance()) - 6.0f;
        const auto ground = eng::Physics2D::Raycast({x, 200.0f}, {0.0f, -1.0f}, 400.0f, eng::CollisionCategory::Ground);
        player->gameObject().Position({x, (ground ? ground->point.y : p.y) + 1.5f, p.z});
    }
    for (int i = 0; i < 60 * 20 && GameController::PlayerRank() == 0; ++i) engine.RunFrame();
    frames(1.6);
    shot("fireworks");
    // Long races: every finisher's time past a hundred seconds.
    for (VehicleController* v : GameManagerOffline::sVehicles)
        if (PlayerInfo* info = v->GetPlayerInfo(); info && info->IsPlayerFinish()) info->PlayerTime(info->PlayerTime() + 100.0f);
    frames(1.6);
    shot("ranks100s");
    frames(4.0);
    shot("result");

    engine.RemoveSystem(created.renderer.get());
    engine.RemoveSystem(&physics);
    engine.RemoveSystem(&ui);
    engine.RemoveSystem(&input);
    return failures;
}

}  // namespace

int main(int argc, char** argv) {
    const std::filesystem::path folder = argc > 1 ? argv[1] : "/tmp/crestrun_hud";
    std::filesystem::create_directories(folder);
    eng::Resources::SetRoot(CREST_RESOURCES);
    int failures = 0;
    for (Size size : {Size{1280, 720}, Size{1560, 720}, Size{1024, 768}}) failures += Shoot(folder, size);
    return failures == 0 ? 0 : 1;
}
