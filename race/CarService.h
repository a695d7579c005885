#pragma once
// CarService: a manual repair panel. Its control starts one repair that drives the progress slider
// from 1 to 100, one step per 0.1 s of game time (about 10 s); then the panel moves 2 units up,
// stands straight and hides itself. Every time it is enabled it is reset to "CALL CAR SERVICE".
//
// Scene content: slider (range 0..100) and textProgress; bind the control's onClick to
// Button_Service_Click.

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Routine.h"
#include "engine/ui/Label.h"
#include "engine/ui/Slider.h"

class CarService : public eng::Component {
public:
    eng::Ref<eng::Slider> slider;
    eng::Ref<eng::Label> textProgress;

    void Button_Service_Click();
    eng::Routine DoRepair(float waitTime);
    bool IsRepairing() const { return isRepairing; }

protected:
    void OnEnable() override;

private:
    bool isRepairing = false;
};
