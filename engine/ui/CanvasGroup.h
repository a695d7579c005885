#pragma once
// Fades a whole subtree and can make it ignore pointers (a panel fading in).

#include "engine/core/Component.h"

namespace eng {

class CanvasGroup final : public Component {
public:
    CanvasGroup() { UsesFrameSteps(false); }
    float alpha = 1.0f;
    bool blocksRaycasts = true;  // false: nothing below takes pointer hits
};

}  // namespace eng
