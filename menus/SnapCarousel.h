#pragma once
// The horizontal carousels of the race setup screen: a row of items that follows a drag, snaps to
// one item at a time with an eased glide, and steps with previous and next controls. The centred
// item is the current one; each step (and each drag, however short) writes it to the game state.
// MapScrolling (tracks) and SnapScrolling (vehicles) differ only in how they make their items and
// where they write the current one.
//
// Put the component on the moving content (a child of a masked viewport) and bind the viewport's
// drag begin and end to Scrolling(true) / Scrolling(false), its drag to OnDrag, and the previous
// and next controls to OnButtonPrev_Click / OnButtonNext_Click.
//
// Fixed step: a pending step moves selectedPanID by one (with the slide sound; at either end
// nothing moves and no sound plays), then the content glides a smoothstep share of the remaining
// way to the item, then the current item is written if a step or drag asked for it.

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/ui/RectTransform.h"

class GameController;

class SnapCarousel : public eng::Component {
public:
    int panOffset = 10;
    float snapSpeed = 10.0f;

    int PanCount() const { return panCount; }
    int SelectedPanID() const { return selectedPanID; }
    const std::vector<eng::GameObject*>& Items() const { return instPans; }
    eng::GameObject* SelectedItem() const;
    // The content's position that centres item i (the negated position of the item).
    eng::Vec2 PanPosition(int i) const { return pansPos.at(static_cast<std::size_t>(i)); }
    eng::Vec2 ContentPosition() const { return contentVector; }
    bool IsGliding() const;

    // Called with true when a drag begins and with false when it ends; reads the pointer.
    void Scrolling(bool scroll);
    // The same with the pointer position (screen pixels) the drag began or ended at.
    void Scrolling(bool scroll, eng::Vec2 pointerPx);
    // Moves the content with a drag (canvas units) while it is under way.
    void OnDrag(eng::Vec2 deltaUnits);
    void OnButtonPrev_Click();
    void OnButtonNext_Click();
    void SlidePrevNext(bool blnSlideRight);

protected:
    void OnCreate() override;
    void OnStart() override;
    void OnFixedUpdate() override;

    // How many items there are, and item i made as a child of parent.
    virtual int ItemCount() const = 0;
    virtual eng::GameObject& CreateItem(eng::GameObject& parent, int i) = 0;
    // The item to open on (anything outside the items gives 0) and where the current one goes.
    virtual int InitialItem() const = 0;
    virtual void WriteSelection(int selected) = 0;

    eng::Ref<GameController> gameController;

private:
    int panCount = 1;
    std::vector<eng::GameObject*> instPans;
    std::vector<eng::Vec2> pansPos;
    eng::Ref<eng::RectTransform> contentRect;
    int selectedPanID = 0;
    eng::Vec2 contentVector;
    bool isScrolling = false;
    bool isDragged = false;
    bool isSwipe = false;
    bool isSwipeRight = true;
    eng::Vec2 posBegin;
};
