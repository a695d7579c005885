#pragma once
// MyCoinController: a label showing the player's stored coin total in plain decimal, re-read
// from the preference store every fixed step so it follows coins spent or earned anywhere.
//
// Scene content: textCoin.

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Label.h"

class GameController;

class MyCoinController : public eng::Component {
public:
    eng::Ref<eng::Label> textCoin;

protected:
    void OnCreate() override;
    void OnStart() override;
    void OnFixedUpdate() override;

private:
    void Show();

    eng::Ref<GameController> gameController;
};
