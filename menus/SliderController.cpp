/*
 * Sets the slider to 1, 2, 3 and so on without passing its maximum: 2.5 stops at 2.
 */
#include "menus/SliderController.h"

void SliderController::OnStart() {
    if (eng::Slider* s = slider.Get()) StartRoutine(DoSlider(s->MaxValue()));
}

eng::Routine SliderController::DoSlider(float waitTime) {
    for (int i = 1; static_cast<float>(i) <= waitTime; ++i) {
        if (eng::Slider* s = slider.Get()) s->Value(static_cast<float>(i));
        co_await eng::WaitForSeconds{0.1f};
    }
}
