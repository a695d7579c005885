#pragma once
// Speedometer: turns the throttle gauge (intSpeedRPM, -180..180 and beyond) into the needle's
// angle: 90 degrees at rest, -90 at full gauge; reversing reads like going forward.
//
// Scene content: imageArrow is the needle's object (its art drawn pointing up, turned about its
// pivot, which should sit at the dial's centre); textValue is an optional label, cleared at start.

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Label.h"

class Speedometer : public eng::Component {
public:
    eng::ObjectRef imageArrow;
    eng::Ref<eng::Label> textValue;

    void SetValue(int value);
    int Rotation() const { return rotation; }

protected:
    void OnStart() override;

private:
    void TurnNeedle();

    int rotation = 0;
};
