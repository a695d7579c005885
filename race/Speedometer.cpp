/*
 * Folds a signed gauge reading into a needle angle, keeps that angle and applies it to the needle
 * object if there is one.
 */
#include "race/Speedometer.h"

#include <algorithm>
#include <cstdlib>

void Speedometer::OnStart() {
    if (eng::Label* label = textValue.Get()) label->text.clear();
    TurnNeedle();
}

void Speedometer::SetValue(int value) {
    // A reading of -250 clamps to -180 and folds to 180, giving 90 - 180 = -90 degrees.
    const int gauge = std::abs(std::clamp(value, -180, 180));
    rotation = 90 - gauge;
    TurnNeedle();
}

void Speedometer::TurnNeedle() {
    if (eng::GameObject* needle = imageArrow.Get()) needle->LocalRotation(static_cast<float>(rotation));
}
