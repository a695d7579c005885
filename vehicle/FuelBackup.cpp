/*
 * Hands out backup fuel: the start step loads the number of uses from the part level, and each
 * press tops up the shared tank in GameController and takes one use away.
 */
#include "vehicle/FuelBackup.h"

#include <algorithm>
#include <string>

#include "state/GameController.h"

void FuelBackup::OnStart() {
    gameController = GameController::Instance();
    iFuelLevel = GameController::Part3Level();
    if (eng::Label* label = textFuelBackup.Get()) label->text = std::to_string(iFuelLevel);
}

void FuelBackup::Button_FuelBackup_Activated() {
    // Surplus is lost but the use still counts: at 160 of 180 units a press adds 20, not 30.
    GameController::Fuel(std::min(iFuelCapacity + GameController::Fuel(), GameController::MAX_FUEL()));
    if (gameController) gameController->PlaySoundFile(GameController::SOUND_FUEL);
    --iFuelLevel;
    if (iFuelLevel <= 0) {
        if (eng::GameObject* panel = panelFuelBackup.Get()) panel->SetActive(false);
    } else if (eng::Label* label = textFuelBackup.Get()) {
        label->text = std::to_string(iFuelLevel);
    }
}
