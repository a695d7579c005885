#pragma once
// Clips its object's children to its rectangle (its screen-aligned bounds), for drawing and for
// pointer hits: the viewport of a carousel.

#include "engine/core/Component.h"

namespace eng {

class Mask final : public Component {
public:
    Mask() { UsesFrameSteps(false); }
};

}  // namespace eng
