/*
 * Races a stored run against the player and measures the gap between the two. OnLateUpdate takes
 * down an expired gap, then walks the marks in order and hands the gap at each newly passed one to
 * ShowGap, while Draw places the car at the run's pose for the race clock. Both read the same run,
 * and an empty one gives neither gap nor car.
 */
#include "race/RaceGhost.h"

#include <cmath>

#include "engine/core/Time.h"
#include "engine/render/Painter.h"
#include "engine/ui/Image.h"
#include "race/RaceReplays.h"
#include "state/Formatting.h"
#include "state/GameController.h"

namespace {

constexpr eng::Color kAhead = eng::Color::Hex(0x3ddc6a);
constexpr eng::Color kBehind = eng::Color::Hex(0xff4d5e);

}  // namespace

// A dead heat counts as ahead, so 0 gets "-" just as -0.4 does. The sign is written here, so the
// formatter is handed only the size of the gap.
std::string RaceGhost::GapText(float gapSec) {
    return (gapSec <= 0.0f ? "-" : "+") + FormatRaceTime(std::fabs(gapSec));
}

void RaceGhost::ShowGap(float gapSec, bool forGood) {
    m_LastGap = gapSec;
    if (eng::Label* label = gapLabel.Get()) {
        label->text = GapText(gapSec);
        label->color = gapSec <= 0.0f ? kAhead : kBehind;
    }
    if (eng::GameObject* panel = gapPanel.Get()) panel->SetActive(RaceReplays::IsGhostShown());
    // A negative m_HideAt means no deadline, which leaves the finish's gap up.
    m_HideAt = forGood ? -1.0 : eng::Time::TimeSinceSceneLoad() + kShowSec;
}

void RaceGhost::OnLateUpdate() {
    // The options' switch hides the ghost and its gap at once; the marks still count.
    const bool shown = RaceReplays::IsGhostShown();
    if (!shown)
        if (eng::GameObject* panel = gapPanel.Get()) panel->SetActive(false);
    if (m_HideAt >= 0.0 && eng::Time::TimeSinceSceneLoad() >= m_HideAt) {
        m_HideAt = -1.0;
        if (eng::GameObject* panel = gapPanel.Get()) panel->SetActive(false);
    }
    if (run.empty() || !GameController::IsRaceStarted()) return;
    const float d = GameController::Distance();
    // A short last stretch still gets its mark: 250 m gives ceil(2.5) = 3 marks, at 100, 200 and
    // 250 m.
    const int marks = static_cast<int>(std::ceil(static_cast<float>(distance) / kMarkMetres));
    // One long frame can pass several marks; the label then keeps the last one's gap.
    while (m_NextMark < marks) {
        const bool finish = m_NextMark == marks - 1;
        const float at = finish ? static_cast<float>(distance) : kMarkMetres * static_cast<float>(m_NextMark + 1);
        if (finish ? !GameController::IsPlayerFinished() : d < at) break;
        // Counted before the lookup, so a mark the ghost's run never reached is passed without a
        // gap instead of being tried again each frame.
        ++m_NextMark;
        if (finish) {
            ShowGap(GameController::PlayerTime() - runTime, true);
        } else if (const std::optional<float> ghostAt = GhostTimeAtX(run, at)) {
            ShowGap(GameController::RaceTime() - *ghostAt, false);
        }
    }
}

void RaceGhost::Draw(eng::Painter& painter) {
    if (run.empty() || !RaceReplays::IsGhostShown()) return;
    const float t = GameController::IsRaceStarted() ? GameController::RaceTime() : 0.0f;
    const std::optional<RaceRecording::Pose> pose = GhostPoseAt(run, t);
    if (!pose) return;
    const eng::Color tint{0.8f, 0.92f, 1.0f, kAlpha};
    const eng::Affine2 toScreen =
        painter.WorldToScreen() * eng::Affine2::Pose({pose->x, pose->y}, pose->angleDeg, {1.0f, 1.0f});
    if (look.picture) {
        painter.DrawSprite(*look.picture, toScreen, look.pictureRect, tint);
        return;
    }
    if (!look.body) return;
    // The wheels first, under the body, turning with the distance run.
    if (look.wheel)
        for (const auto& [at, radius] : {std::pair{look.backWheel, look.backRadius}, std::pair{look.frontWheel, look.frontRadius}}) {
            // Rolling without slip: 3.5 m on a 0.35 m wheel is 10 radians, negative because
            // forward travel turns it clockwise. The lower bound keeps a zero radius from
            // dividing.
            const float spinDeg = -pose->x / std::max(radius, 0.05f) * eng::kRadToDeg;
            const eng::Affine2 wheel = toScreen * eng::Affine2::Pose(at, spinDeg, {1.0f, 1.0f});
            const float r = radius * 64.0f / 61.0f;  // the tyre art's margin, as the templates draw it
            painter.DrawSprite(*look.wheel, wheel, {-r, -r, 2.0f * r, 2.0f * r}, tint);
        }
    const eng::Vec2 half = look.bodySize * 0.5f;
    painter.DrawSprite(*look.body, toScreen, {-half.x, -half.y, look.bodySize.x, look.bodySize.y}, tint);
}
