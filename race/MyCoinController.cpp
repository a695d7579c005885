/*
 * Polls the coin total into a label from the first-frame step on, through a static call; while the
 * label is unset nothing is written.
 */
#include "race/MyCoinController.h"

#include "engine/core/Engine.h"
#include "state/GameController.h"

void MyCoinController::OnCreate() {
    if (eng::GameObject* object = eng::FindWithTag("GameController"))
        gameController = object->GetComponent<GameController>();
}

void MyCoinController::OnStart() { Show(); }
void MyCoinController::OnFixedUpdate() { Show(); }

void MyCoinController::Show() {
    if (eng::Label* label = textCoin.Get()) label->text = GameController::PlayerCoinToString();
}
