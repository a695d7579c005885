#pragma once
// Keyboard and gamepad focus: a player who never touches the screen reaches every control.
//
// Arrows, the d-pad or the left stick move the focus to the nearest control whose centre lies in
// that direction (45 degrees up and down, 20 sideways), in the same FocusGroup first; then up and
// down in a wider cone, another group's first (the top bar from a card below it); else the focus
// stays. The arrow straight back out of a group just entered returns to where the focus came
// from. Held, arrows repeat. Enter or the A button submits the focused control (a button clicks,
// a toggle flips, a text field starts editing, as typing on it does); Escape, the back key or B go
// back (FocusScope.h).
// A control can take an arrow itself through Selectable::onMove (a carousel steps instead).
//
// Reachable controls are the navigable, interactable selectables of the top FocusScope whose
// centre is on screen, inside every Mask above them and not covered by another element (the
// point a finger would press reaches them). Screens without a scope (a race being driven) leave
// the arrows to the game. While a text field is being edited, the field keeps Enter and the left
// and right arrows; up and down leave it.
//
// The focus ring is drawn only after keyboard or gamepad input and hidden again by a pointer, so
// a touch player never sees it. Add the system after the UiSystem and as a render pass after it:
//
//   eng::FocusSystem focus;  engine.AddSystem(&focus);  renderer->AddPass(&focus);

#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/render/Geometry.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Selectable.h"

namespace eng {

class FocusScope;

class FocusSystem : public EngineSystem, public RenderPass {
public:
    FocusSystem();
    ~FocusSystem() override;
    FocusSystem(const FocusSystem&) = delete;
    FocusSystem& operator=(const FocusSystem&) = delete;

    static FocusSystem* Current();

    void OnInput() override;
    void OnSceneLoading(Scene& scene) override;
    void Draw(Painter& painter) override;

    Selectable* Focused() const { return m_Focused.Get(); }
    // Moves the focus (nullptr clears it); the ring shows it once the player uses keys.
    void SetFocus(Selectable* selectable);
    // Moves the focus within scope: at once when scope is on top, else to where the focus goes
    // back when the popups opened above it close (a screen that fills in under a popup).
    void SetFocusIn(FocusScope& scope, Selectable* selectable);
    bool IsRingShown() const { return m_RingShown; }
    // The controls arrows can reach now, in scene order.
    std::vector<Selectable*> Reachable() const;
    FocusScope* TopScope() const;

    // Focus steps as the input step does them (tests and scripted play use the keys instead).
    void Move(MoveDirection direction);
    void Submit();

    // Screen pixels of a control's rectangle (from the last layout).
    static Rect ScreenRect(const Selectable& selectable);

private:
    friend class FocusScope;
    void ScopeOpened(FocusScope& scope);
    void ScopeClosed(FocusScope& scope);
    bool IsReachable(Selectable& s, const FocusScope* scope) const;
    Selectable* DefaultIn(FocusScope* scope) const;
    Selectable* Neighbour(Selectable& current, MoveDirection direction) const;
    bool RepeatMove(int direction, bool held, bool pressed);

    Ref<Selectable> m_Focused;
    bool m_RingShown = false;
    bool m_FieldWasEditing = false;
    // The last arrow that crossed from one panel into another, to go straight back.
    Ref<Selectable> m_CameFrom;
    Ref<Selectable> m_CameInto;
    MoveDirection m_CameBy = MoveDirection::Up;
    long m_NextOrder = 1;
    // Held-direction repeat, per direction (left, right, up, down).
    double m_HeldSince[4] = {-1, -1, -1, -1};
    double m_LastRepeat[4] = {0, 0, 0, 0};
};

}  // namespace eng
