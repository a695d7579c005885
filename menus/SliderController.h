#pragma once
// SliderController: a progress bar that fills itself one step every 0.1 s of game time, up to the
// slider's maximum (a maximum of 30 fills in about 3 seconds).

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Routine.h"
#include "engine/ui/Slider.h"

class SliderController : public eng::Component {
public:
    eng::Ref<eng::Slider> slider;

    eng::Routine DoSlider(float waitTime);

protected:
    void OnStart() override;
};
