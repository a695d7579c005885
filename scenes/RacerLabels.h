#pragma once
// The name and rank floating over every racer: one line, the rank to the left of the name, kept
// upright over the body whatever the vehicle does. Racers side by side (the start grid, a close
// pass) would print their labels over each other, so once a frame all of them are laid out
// together: the local player's label keeps its place, then the others, leaders first, each
// lifted above any label it would overlap.
//
// On the vehicle's world canvas, which holds the "Text Name" and "Text Rank" labels.

#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/render/Geometry.h"

namespace eng {
class Label;
}

class RacerLabels : public eng::Component {
public:
    static constexpr float kGapUnits = 12.0f;  // between rank and name, canvas units
    float lift = 0.7f;                        // the line's middle above the vehicle's origin, metres

    // Where the line is drawn now, in world units (after this frame's layout).
    eng::Rect WorldRect() const;

protected:
    void OnCreate() override;
    void OnDestroy() override;
    void OnLateUpdate() override;

private:
    static void LayOutAll();
    static void LayOutIfOwed();
    // Text width in canvas units, measured again only when the text changes.
    struct Measured {
        std::string text;
        float width = 0.0f;
    };
    static float MeasureUnits(const eng::Label* label, Measured& cache);

    eng::Rect m_World;
    Measured m_Name, m_Rank;
    static inline std::vector<RacerLabels*> s_All;
    static inline long long s_LaidOutFrame = -1;
    static inline bool s_IsLayoutOwed = false;
};
