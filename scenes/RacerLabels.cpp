/*
 * Places the name and rank lines of the racers as one group, since where a line may go depends on
 * those already placed. The labels enrol themselves in a shared static list, and the first one to
 * reach OnLateUpdate in a frame does the work for the whole list. When layout is deferred, that
 * call leaves a debt flag instead, which is settled by the UI system's callback or by WorldRect,
 * whichever comes first.
 */
#include "scenes/RacerLabels.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/render/Text.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Label.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiSystem.h"
#include "vehicle/VehicleController.h"

namespace {

constexpr float kLineHeightM = 0.5f;  // a label line and a little air, metres
constexpr float kSideMarginM = 0.1f;

// Strict comparisons, so rectangles that merely touch do not overlap. The lifting loop in
// LayOutAll relies on this: a label raised exactly onto another's top edge counts as clear, and
// the loop can end.
bool Overlap(const eng::Rect& a, const eng::Rect& b) {
    return a.x < b.XMax() && b.x < a.XMax() && a.y < b.YMax() && b.y < a.YMax();
}

}  // namespace

void RacerLabels::OnCreate() {
    if (s_All.empty()) s_LaidOutFrame = -1;  // a new engine counts its frames from the start
    s_All.push_back(this);
}

void RacerLabels::OnDestroy() { s_All.erase(std::remove(s_All.begin(), s_All.end(), this), s_All.end()); }

void RacerLabels::OnLateUpdate() {
    if (s_LaidOutFrame == eng::Time::FrameCount()) return;
    s_LaidOutFrame = eng::Time::FrameCount();
    // Headless, most frames' layout is never read: it waits with the UI's for a draw or a reader.
    if (eng::RectTransform::sLayoutDeferred) {
        s_IsLayoutOwed = true;
        eng::UiSystem::OweLayoutStep(&LayOutIfOwed);
        return;
    }
    LayOutAll();
}

void RacerLabels::LayOutIfOwed() {
    if (s_IsLayoutOwed) LayOutAll();
}

eng::Rect RacerLabels::WorldRect() const {
    LayOutIfOwed();
    return m_World;
}

float RacerLabels::MeasureUnits(const eng::Label* label, Measured& cache) {
    if (!label || label->text.empty()) return 0.0f;
    // A fresh cache holds an empty text, and empty labels have already returned, so the first real
    // text is always measured.
    if (label->text != cache.text) {
        cache.text = label->text;
        cache.width = eng::Text::Measure(label->Block()).x;
    }
    return cache.width;
}

void RacerLabels::LayOutAll() {
    s_IsLayoutOwed = false;
    struct Item {
        RacerLabels* labels;
        const VehicleController* vehicle;
        float x;
    };
    // Kept between calls: the labels are laid out every frame, which then allocates nothing here.
    static std::vector<Item> items;
    items.clear();
    for (RacerLabels* l : s_All) {
        eng::GameObject* root = l->gameObject().Parent();
        // A hidden label takes up no room, and its m_World stays as last laid out.
        if (!root || !l->gameObject().ActiveInHierarchy()) continue;
        items.push_back({l, root->GetComponent<VehicleController>(), root->Position().x});
    }
    // The player's own label first, then the field from the front.
    std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
        // A parent without a VehicleController sorts as a non-local racer.
        const bool aLocal = a.vehicle && a.vehicle->IsTrueLocalPlayer();
        const bool bLocal = b.vehicle && b.vehicle->IsTrueLocalPlayer();
        if (aLocal != bLocal) return aLocal;
        return a.x > b.x;
    });

    static std::vector<eng::Rect> placed;
    placed.clear();
    for (const Item& item : items) {
        RacerLabels& l = *item.labels;
        eng::GameObject& canvas = l.gameObject();
        const eng::Vec3 p = canvas.Parent()->Position();
        auto* canvasComponent = canvas.GetComponent<eng::Canvas>();
        const float scale = canvasComponent ? canvasComponent->worldUnitsPerUnit : 0.01f;

        eng::GameObject* nameObject = canvas.Find("Text Name");
        eng::GameObject* rankObject = canvas.Find("Text Rank");
        eng::Label* name = nameObject ? nameObject->GetComponent<eng::Label>() : nullptr;
        eng::Label* rank = rankObject ? rankObject->GetComponent<eng::Label>() : nullptr;
        const float nameW = MeasureUnits(name, l.m_Name);
        const float rankW = MeasureUnits(rank, l.m_Rank);
        const float gap = nameW > 0.0f && rankW > 0.0f ? kGapUnits : 0.0f;
        // With a rank 30 wide, a name 100 wide and the gap of 12, total is 142. The rank is
        // centred at -56 (-71 to -41) and the name at 21 (-29 to 71).
        const float total = nameW + gap + rankW;
        // Rank then name, the pair centred over the vehicle.
        if (rank) eng::RectTransform::Of(*rankObject).anchoredPosition.x = -0.5f * total + 0.5f * rankW;
        if (name) eng::RectTransform::Of(*nameObject).anchoredPosition.x = 0.5f * total - 0.5f * nameW;

        const float width = total * scale + 2.0f * kSideMarginM;
        eng::Rect r{p.x - 0.5f * width, p.y + l.lift - 0.5f * kLineHeightM, width, kLineHeightM};
        // Rising above one label can run into another already passed in this round, so rounds
        // repeat until one moves nothing. Placed rectangles stay put and r only rises, so this
        // ends.
        for (bool moved = true; moved;) {
            moved = false;
            for (const eng::Rect& other : placed)
                if (Overlap(r, other)) {
                    r.y = other.YMax();
                    moved = true;
                }
        }
        placed.push_back(r);
        l.m_World = r;
        // Back from the rectangle's lower edge to its middle; a label that was not lifted lands at
        // p.y + lift.
        canvas.Position({p.x, r.y + 0.5f * kLineHeightM, p.z});
        canvas.Rotation(0.0f);
    }
}
