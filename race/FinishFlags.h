#pragma once
// FinishFlags: moves its own object to x = the race distance in its first-frame step, keeping y
// and z, so the flag stands where a racer is declared finished. Put it on a root object (or one
// whose parent sits at x = 0) and build its y at the ground height near the end of the track.

#include "engine/core/Component.h"

class FinishFlags : public eng::Component {
protected:
    void OnStart() override;
};
