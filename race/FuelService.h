#pragma once
// FuelService: the control offered on the fuel-empty panel. Pressing it hides the object carrying
// this component at once, counts the refuel and calls the fuel tank through the scene's
// CarServiceController (on the object tagged "GameController"), at the main camera's position.
//
// Scene content: put it on the fuel service button (or the fuel-empty panel itself) and bind
// that button's onClick to Button_Service_Click.

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"

class GameController;
class CarServiceController;

class FuelService : public eng::Component {
public:
    void Button_Service_Click();

protected:
    void OnCreate() override;

private:
    eng::Ref<GameController> gameController;
    eng::Ref<CarServiceController> carServiceController;
};
