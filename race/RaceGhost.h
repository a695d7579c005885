#pragma once
// RaceGhost: the player's best run on this track and distance, raced again beside the player.
//
// The car is drawn from the run's poses at the race clock, translucent, in the track's layer
// behind every racer; it has no body or collider, so it touches nothing and nothing touches it.
// It is drawn as one picture of the whole car, so it adds at most one draw batch to a frame. Before the start it waits on the line; after its own finish it stays there.
//
// The gap to it is shown on the HUD (gapLabel, its pill gapPanel) as the player passes each mark,
// every kMarkMetres and the finish: the player's race time there minus the ghost's, in the race
// time format, "-" and green when ahead, "+" and red when behind; each mark's gap stays
// kShowSec, the finish's for good.

#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/render/Renderable.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Label.h"
#include "race/RaceRecording.h"

class RaceGhost : public eng::Renderable {
public:
    static constexpr float kMarkMetres = 100.0f;
    static constexpr float kShowSec = 3.0f;
    static constexpr float kAlpha = 0.45f;

    // How the car looks: one picture of the whole car (its shop picture) placed by picture, in
    // metres about the body's centre, which keeps the ghost one draw; else the body and wheels.
    struct Look {
        eng::SpriteRef picture;
        eng::Rect pictureRect;
        eng::SpriteRef body, wheel;
        eng::Vec2 bodySize{2.0f, 1.0f};
        eng::Vec2 backWheel{-0.6f, -0.4f}, frontWheel{0.6f, -0.4f};
        float backRadius = 0.35f, frontRadius = 0.35f;
    };

    std::vector<RaceRecording::Pose> run;
    float runTime = 0.0f;  // the run's finish time
    int distance = 500;
    Look look;
    eng::ObjectRef gapPanel;
    eng::Ref<eng::Label> gapLabel;

    // The gap text for a player that is gapSec behind (negative: ahead) of the ghost.
    static std::string GapText(float gapSec);
    // The marks passed so far, and the last gap shown (for tests).
    int MarksPassed() const { return m_NextMark; }
    float LastGap() const { return m_LastGap; }

    void Draw(eng::Painter& painter) override;

protected:
    void OnLateUpdate() override;

private:
    void ShowGap(float gapSec, bool forGood);

    int m_NextMark = 0;
    float m_LastGap = 0.0f;
    double m_HideAt = -1.0;
};
