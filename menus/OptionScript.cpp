/*
 * Shows the race setup as it stands at the panel's start and routes the panel's buttons by game
 * mode. Single player pauses, reloads or leaves the scene directly, while multiplayer leaves the
 * clock running and goes through a respawn request or the lobby. The frame-rate toggle changes the
 * live readout and the saved preference together.
 */
#include "menus/OptionScript.h"

#include <string>

#include "engine/core/Engine.h"
#include "engine/render/FrameRateReadout.h"
#include "engine/resources/PreferenceStore.h"
#include "net/LobbyManager.h"
#include "state/GameController.h"

void OptionScript::OnCreate() {
    if (eng::GameObject* object = eng::FindWithTag("GameController"))
        gameController = object->GetComponent<GameController>();
}

void OptionScript::OnStart() {
    GameController* controller = gameController.Get();
    if (eng::Label* label = textOptionMap.Get()) {
        const std::string mapName =
            controller ? controller->MapName() : std::string(Catalogue::MapName(GameController::MapIdx()));
        label->text = "Map: " + mapName + " (" + (GameController::IsMultiplayer() ? "Multiplayer" : "Single Player") + ")";
    }
    if (eng::Label* label = textOptionEnemy.Get())
        label->text = "Enemy: " + std::to_string(GameController::TotalEnemies()) + " (" +
                      GameController::EnemyLevelToString() + ")";
    // Set without notifying, since this only mirrors the current state; a notification would run
    // OnChangeFps and write the preference again.
    if (eng::Toggle* toggle = toggleFps.Get()) toggle->SetIsOnWithoutNotify(eng::FrameRateReadout::Shown());
}

void OptionScript::OnChangeFps(bool shown) {
    eng::FrameRateReadout::Shown(shown);
    eng::PreferenceStore::Global().SetInt(kShowFpsKey, shown ? 1 : 0);
}

void OptionScript::OnEnable() {
    if (!GameController::IsMultiplayer()) GameController::Pause();
}

void OptionScript::OnClickResume() {
    // With a controller the closing is left to it; otherwise the panel hides itself, so the button
    // works either way.
    if (GameController* controller = gameController.Get())
        controller->ClosePanel(&gameObject());
    else
        gameObject().SetActive(false);
    GameController::Resume();
}

void OptionScript::OnClickRestart() {
    if (GameController::IsMultiplayer()) {
        // A shared race cannot be restarted by one player's scene reload, so this only raises a
        // flag.
        GameController::IsRespawnRequested(true);
        return;
    }
    GameController::ReloadScene();
}

void OptionScript::OnClickMenu() {
    if (!GameController::IsMultiplayer()) {
        // Falls back to the global instance when no tagged controller was found, so the way to the
        // menu does not depend on the tag.
        if (GameController* controller = gameController.Get() ? gameController.Get() : GameController::Instance())
            controller->LoadMainScene();
        return;
    }
    LobbyManager::LeaveRace();
}
