/*
 * Turns arrow keys, the d-pad, the left stick, Enter and back presses into moves of one focused
 * control, and draws a ring around it. OnInput runs a frame's steps in order: replace a lost
 * focus, handle back, start typing in a field, then move and submit. Which controls can be reached
 * is worked out afresh from the top scope, the layout and a raycast, so moves need a finished
 * layout. Scopes report their opening and closing through the current system, and each remembers
 * the focus to restore when it closes.
 */
#include "engine/ui/FocusSystem.h"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "engine/core/EnabledSet.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/render/Painter.h"
#include "engine/render/Screen.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/FocusScope.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Mask.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiSystem.h"

namespace eng {
namespace {

FocusSystem* g_Current = nullptr;

constexpr double kRepeatDelaySec = 0.4;
constexpr double kRepeatEverySec = 0.12;
constexpr float kStickThreshold = 0.5f;
constexpr Color kRing = Color::Hex(0xffc93c);
constexpr Color kRingInk = Color::Hex(0x2b2233);

// An object counts as inside itself, so a control on the same object as its scope belongs to that
// scope. A null ancestor gives false.
bool IsInside(const GameObject* o, const GameObject* ancestor) {
    for (; o; o = o->Parent())
        if (o == ancestor) return true;
    return false;
}

// The control a press at this object would reach, as the UI system finds it.
UiBehaviour* PressTarget(GameObject* o) {
    for (; o; o = o->Parent())
        for (const auto& c : o->Components())
            if (auto* b = dynamic_cast<UiBehaviour*>(c.get()); b && b->Enabled() && b->TakesPress()) return b;
    return nullptr;
}

Vec2 Center(Rect r) { return {r.x + r.w * 0.5f, r.y + r.h * 0.5f}; }

Vec2 DirectionVector(MoveDirection d) {
    switch (d) {
        case MoveDirection::Left: return {-1.0f, 0.0f};
        case MoveDirection::Right: return {1.0f, 0.0f};
        case MoveDirection::Up: return {0.0f, -1.0f};  // screen pixels, y down
        case MoveDirection::Down: return {0.0f, 1.0f};
    }
    return {};
}

}  // namespace

void FocusScope::OnEnable() {
    EnabledSet<FocusScope>::Add(this);
    if (FocusSystem* f = FocusSystem::Current()) f->ScopeOpened(*this);
}

void FocusScope::OnDisable() {
    EnabledSet<FocusScope>::Remove(this);
    if (FocusSystem* f = FocusSystem::Current()) f->ScopeClosed(*this);
}

FocusSystem::FocusSystem() {
    assert(!g_Current && "one focus system at a time");
    g_Current = this;
}

FocusSystem::~FocusSystem() {
    if (g_Current == this) g_Current = nullptr;
}

FocusSystem* FocusSystem::Current() { return g_Current; }

void FocusSystem::OnSceneLoading(Scene&) {
    m_Focused = {};
    m_CameFrom = {};
    m_CameInto = {};
    m_FieldWasEditing = false;
}

// Forgets the last crossing between panels, so the next arrow is judged by position and does not
// jump back to a control left before this call.
void FocusSystem::SetFocus(Selectable* selectable) {
    m_Focused = selectable;
    m_CameFrom = {};
    m_CameInto = {};
}

void FocusSystem::SetFocusIn(FocusScope& scope, Selectable* selectable) {
    if (TopScope() == &scope) {
        m_Focused = selectable;
        return;
    }
    // The first scope opened after this one holds the focus to give back to it.
    FocusScope* above = nullptr;
    // Finds the lowest active scope above this one. With this scope at order 3 and popups at 5 and
    // 7, the control goes into the return slot of 5: closing 7 leads back into 5, and closing 5
    // leads here.
    for (FocusScope* s : EnabledSet<FocusScope>::All())
        if (s->m_Order > scope.m_Order && s->gameObject().ActiveInHierarchy() && (!above || s->m_Order < above->m_Order))
            above = s;
    if (above) above->m_Return = selectable;
}

Rect FocusSystem::ScreenRect(const Selectable& selectable) {
    auto* rt = selectable.gameObject().GetComponent<RectTransform>();
    if (!rt) return {};
    return rt->ToScreen().ApplyBounds(rt->LocalRect());
}

// Orders come from a counter that only rises, so the scope opened last wins wherever it sits in
// the hierarchy. Gives null when no scope is active, and then nothing is reachable.
FocusScope* FocusSystem::TopScope() const {
    FocusScope* top = nullptr;
    for (FocusScope* scope : EnabledSet<FocusScope>::All())
        if (scope->gameObject().ActiveInHierarchy() && !scope->gameObject().IsDestroyed() &&
            (!top || scope->m_Order > top->m_Order))
            top = scope;
    return top;
}

bool FocusSystem::IsReachable(Selectable& s, const FocusScope* scope) const {
    if (!scope || !s.navigable || !s.Interactable() || !s.IsActiveAndEnabled() || s.gameObject().IsDestroyed()) return false;
    if (!IsInside(&s.gameObject(), &scope->gameObject())) return false;
    // The centre stands for the whole control: one half off screen still counts while its centre
    // is on it. The range is half open, so on a 1280 pixel wide screen x = 1279 passes and 1280
    // does not.
    const Vec2 c = Center(ScreenRect(s));
    if (c.x < 0 || c.y < 0 || c.x >= static_cast<float>(Screen::Width()) || c.y >= static_cast<float>(Screen::Height()))
        return false;
    for (GameObject* o = s.gameObject().Parent(); o; o = o->Parent())
        if (o->GetComponent<Mask>())
            if (auto* rt = o->GetComponent<RectTransform>(); rt && !rt->ContainsScreenPoint(c)) return false;
    // The raycast may hit a child such as a label, so the hit is resolved upward to the control
    // that would take the press. Without a UiSystem there is no hit, and no control is reachable.
    UiSystem* ui = UiSystem::Current();
    Graphic* hit = ui ? ui->Raycast(c) : nullptr;
    return hit && PressTarget(&hit->gameObject()) == &s;
}

std::vector<Selectable*> FocusSystem::Reachable() const {
    std::vector<Selectable*> out;
    const FocusScope* scope = TopScope();
    for (Selectable* s : EnabledSet<Selectable>::All())
        if (IsReachable(*s, scope)) out.push_back(s);
    return out;
}

Selectable* FocusSystem::DefaultIn(FocusScope* scope) const {
    if (!scope) return nullptr;
    if (Selectable* d = scope->defaultSelection.Get(); d && IsReachable(*d, scope)) return d;
    // Reading order: top row first, then left to right.
    Selectable* best = nullptr;
    Vec2 bestCenter;
    for (Selectable* s : Reachable()) {
        const Vec2 c = Center(ScreenRect(*s));
        // Centres within 8 pixels in height count as one row. After (300, 100), a control at (100,
        // 106) wins: it is 6 pixels lower, which is the same row, and further left.
        if (!best || c.y < bestCenter.y - 8.0f || (std::abs(c.y - bestCenter.y) <= 8.0f && c.x < bestCenter.x)) {
            best = s;
            bestCenter = c;
        }
    }
    return best;
}

void FocusSystem::ScopeOpened(FocusScope& scope) {
    scope.m_Order = m_NextOrder++;
    // The old focus must be stored before the next line replaces it, or closing the scope would
    // have nothing to go back to.
    scope.m_Return = m_Focused;
    m_Focused = scope.defaultSelection;
}

void FocusSystem::ScopeClosed(FocusScope& scope) {
    Selectable* now = m_Focused.Get();
    // Gives the focus back only if it is gone or still inside the closing scope. A focus that has
    // already moved elsewhere stays there.
    if (!now || IsInside(&now->gameObject(), &scope.gameObject())) m_Focused = scope.m_Return;
}

namespace {

// The panel a control belongs to: its nearest FocusGroup, else the scope as a whole.
const GameObject* GroupOf(const Selectable& s, const FocusScope* scope) {
    // The climb ends at the scope's object, so a FocusGroup further out does not count. Callers
    // compare the returned pointers to tell whether two controls share a panel.
    for (const GameObject* o = &s.gameObject(); o; o = o->Parent()) {
        if (o->GetComponent<FocusGroup>()) return o;
        if (scope && o == &scope->gameObject()) break;
    }
    return scope ? &scope->gameObject() : nullptr;
}

MoveDirection Opposite(MoveDirection d) {
    switch (d) {
        case MoveDirection::Left: return MoveDirection::Right;
        case MoveDirection::Right: return MoveDirection::Left;
        case MoveDirection::Up: return MoveDirection::Down;
        case MoveDirection::Down: return MoveDirection::Up;
    }
    return d;
}

}  // namespace

Selectable* FocusSystem::Neighbour(Selectable& current, MoveDirection direction) const {
    const FocusScope* scope = TopScope();
    const GameObject* group = GroupOf(current, scope);
    const Vec2 from = Center(ScreenRect(current));
    const Vec2 dir = DirectionVector(direction);
    // Best first: the same panel's nearest control within 45 degrees of the arrow (20 sideways,
    // so a row's end does not slip into the row below), nearest by the steps along and across;
    // then up and down in a wider 68 degrees, another panel's first (the top bar from a card below
    // it), then the same panel's (the one button under a row), where distance off the line counts
    // twice. Nothing there: the focus stays.
    const bool vertical = direction == MoveDirection::Up || direction == MoveDirection::Down;
    // Cone tests compare the distance across with the distance along times these factors. Sideways
    // both are equal, so a control of the same panel passes at the first tier or not at all, and
    // the third tier serves only up and down.
    const float narrow = vertical ? 1.0f : 0.364f, wide = vertical ? 2.5f : narrow;  // tan of the cone
    Selectable* best[3] = {};
    float bestScore[3] = {};
    for (Selectable* s : Reachable()) {
        if (s == &current) continue;
        const Vec2 v = Center(ScreenRect(*s)) - from;
        const float along = v.x * dir.x + v.y * dir.y;
        // Drops controls behind the current one or level with it; one pixel of slack absorbs
        // rounding in the layout.
        if (along <= 1.0f) continue;
        const float across = std::abs(v.x * dir.y - v.y * dir.x);
        const bool same = GroupOf(*s, scope) == group;
        int tier = -1;
        // Take Down from (100, 100) to (160, 150): along is 50 and across is 60. That fails the
        // narrow cone (60 > 50) but passes the wide one (60 <= 125), so within the same panel it
        // is tier 2 with a score of 50 + 2 * 60 = 170.
        if (same && across <= along * narrow) tier = 0;
        else if (!same && across <= along * wide) tier = 1;
        else if (same && across <= along * wide) tier = 2;
        if (tier < 0) continue;
        const float score = along + (tier == 0 ? 1.0f : 2.0f) * across;
        if (!best[tier] || score < bestScore[tier]) {
            best[tier] = s;
            bestScore[tier] = score;
        }
    }
    // The tier outranks the score: a far control of tier 0 beats a close one of tier 1. On equal
    // scores within a tier, the first in Reachable order stays.
    for (Selectable* s : best)
        if (s) return s;
    return nullptr;
}

void FocusSystem::Move(MoveDirection direction) {
    FocusScope* scope = TopScope();
    Selectable* current = m_Focused.Get();
    const bool wasShown = m_RingShown;
    m_RingShown = true;
    // When the focus is lost or cannot be reached, the arrow is spent on finding a default. It
    // does not also step on from there, so the player sees where the focus starts.
    if (!current || !IsReachable(*current, scope)) {
        m_Focused = DefaultIn(scope);
        return;
    }
    if (!wasShown) return;  // the first key shows where the focus is
    // A control whose onMove returns true has used the arrow itself, so the focus stays. This
    // comes before any search, which lets a carousel keep arrows that would otherwise lead to a
    // neighbour.
    if (current->onMove && current->onMove(direction)) return;

    // Straight back out of a panel one just entered goes back to where one came from (Up from a
    // card to the top bar, Down again to that card).
    if (Selectable* back = m_CameFrom.Get(); back && m_CameInto.Get() == current && direction == Opposite(m_CameBy) &&
                                             back != current && IsReachable(*back, scope)) {
        // The crossing is used up here. Another arrow the same way searches by position again.
        m_Focused = back;
        m_CameFrom = {};
        m_CameInto = {};
        return;
    }
    Selectable* next = Neighbour(*current, direction);
    if (!next) return;
    if (GroupOf(*next, scope) != GroupOf(*current, scope)) {
        m_CameFrom = current;
        m_CameInto = next;
        m_CameBy = direction;
    } else {
        // A step within one panel ends the chance to go straight back, since the focus is no
        // longer on the control it entered by.
        m_CameFrom = {};
        m_CameInto = {};
    }
    m_Focused = next;
}

void FocusSystem::Submit() {
    FocusScope* scope = TopScope();
    Selectable* current = m_Focused.Get();
    m_RingShown = true;
    // If the focus cannot be reached, Enter only shows the default control and does not press it,
    // so nothing unseen is activated. Unlike Move, a hidden ring alone does not use up the press.
    if (!current || !IsReachable(*current, scope)) {
        m_Focused = DefaultIn(scope);
        return;
    }
    current->OnSubmit();
}

// Says whether the direction should step this frame. Pressed at 0 s and held, it steps at once,
// then from 0.4 s on about every 0.12 s, on the first frame past each time. A start time of -1
// means not held, so a key that was already down before tracking began does not repeat until
// pressed anew.
bool FocusSystem::RepeatMove(int d, bool held, bool pressed) {
    const double now = Time::UnscaledNow();
    if (pressed) {
        m_HeldSince[d] = m_LastRepeat[d] = now;
        return true;
    }
    if (!held) {
        m_HeldSince[d] = -1.0;
        return false;
    }
    if (m_HeldSince[d] < 0.0 || now - m_HeldSince[d] < kRepeatDelaySec || now - m_LastRepeat[d] < kRepeatEverySec)
        return false;
    m_LastRepeat[d] = now;
    return true;
}

void FocusSystem::OnInput() {
    InputSystem* input = InputSystem::Current();
    if (!input) return;
    // Runs before the keys are read, so a key used in the same frame as a touch can show the ring
    // again.
    for (const PointerEvent& e : input->PointerEvents())
        if (e.kind == PointerEvent::Kind::Down) m_RingShown = false;

    UiSystem* ui = UiSystem::Current();
    InputField* editing = ui ? ui->FocusedField() : nullptr;
    FocusScope* top = TopScope();
    // A focus lost last frame (its popup closed, its control hidden) finds a new home now that the
    // layout shows what is really on screen.
    if (top && m_RingShown) {
        Selectable* current = m_Focused.Get();
        if (!current || !current->IsActiveAndEnabled() || !current->Interactable()) m_Focused = DefaultIn(top);
    }

    if (input->BackPressed()) {
        // An edit takes the back press first, so one press ends the edit and a second one reaches
        // the popup around it.
        if (editing) {
            editing->EndEdit();
            input->ConsumeBack();
            editing = nullptr;
        } else if (top && top->onBack.ListenerCount() > 0) {
            input->ConsumeBack();
            top->onBack.Invoke();
            // Listeners may have closed the scope or opened another, so the steps below must look
            // up the top one again.
            top = TopScope();
        }
    }

    // Typing on a focused text field starts its edit, as a click on it would.
    bool typed = false;
    if (auto* field = dynamic_cast<InputField*>(m_Focused.Get()); field && !editing && IsReachable(*field, top)) {
        std::vector<TextEdit> inserts;
        // Only inserted text starts an edit; the other kinds of edit leave the field as it is.
        for (const TextEdit& e : input->TextEdits())
            if (e.kind == TextEdit::Kind::Insert) inserts.push_back(e);
        if (!inserts.empty()) {
            field->Focus();
            field->ProcessTyping(inserts);
            editing = ui && ui->FocusedField() ? field : nullptr;
            // Keeps an Enter arriving in the same frame as the text from also submitting the
            // control.
            typed = true;
        }
    }

    if (top) {
        // The order must match MoveDirection, since the index is cast to it below and also picks
        // the repeat timers.
        static constexpr Key kKeys[4] = {Key::Left, Key::Right, Key::Up, Key::Down};
        static constexpr GamepadButton kPad[4] = {GamepadButton::DpadLeft, GamepadButton::DpadRight, GamepadButton::DpadUp,
                                                  GamepadButton::DpadDown};
        const float sx = input->GamepadAxisValue(GamepadAxis::LeftX), sy = input->GamepadAxisValue(GamepadAxis::LeftY);
        const bool stick[4] = {sx < -kStickThreshold, sx > kStickThreshold, sy < -kStickThreshold, sy > kStickThreshold};
        for (int d = 0; d < 4; ++d) {
            const bool held = input->IsKeyDown(kKeys[d]) || input->IsGamepadButtonDown(kPad[d]) || stick[d];
            // Keys and buttons report their own press. The stick does not, so passing the
            // threshold while its direction is not yet timed counts as one: x = -0.6 presses Left
            // once, then repeats like a held key.
            const bool pressed = input->WasKeyPressed(kKeys[d]) || input->WasGamepadButtonPressed(kPad[d]) ||
                                 (stick[d] && m_HeldSince[d] < 0.0);
            if (!RepeatMove(d, held, pressed)) continue;
            const auto direction = static_cast<MoveDirection>(d);
            if (editing) {
                // The field keeps left and right; up and down leave it.
                if (direction == MoveDirection::Left || direction == MoveDirection::Right) continue;
                editing->EndEdit();
                editing = nullptr;
            }
            Move(direction);
        }
        const bool submit = input->WasKeyPressed(Key::Enter) || input->WasGamepadButtonPressed(GamepadButton::A);
        // An Enter that ended an edit this frame belongs to the field; it confirms the field and
        // goes on to the panel's main button.
        if (submit && !editing && m_FieldWasEditing && dynamic_cast<InputField*>(m_Focused.Get())) {
            if (Selectable* main = top->mainSelection.Get(); main && IsReachable(*main, top)) {
                m_Focused = main;
                m_RingShown = true;
            }
        } else if (submit && !editing && !m_FieldWasEditing && !typed) {
            Submit();
        }
    }
    // Stored last, so the next frame can tell an Enter that ended an edit before this step from
    // one meant for the focused control.
    m_FieldWasEditing = ui && ui->FocusedField();
}

void FocusSystem::Draw(Painter& painter) {
    if (!m_RingShown) return;
    Selectable* s = m_Focused.Get();
    if (!s || !s->IsActiveAndEnabled() || !TopScope()) return;
    const float scale = Canvas::ScaleFactor(Screen::Width(), Screen::Height());
    const float pad = 7.0f * scale;
    Rect r = ScreenRect(*s);
    r = {r.x - pad, r.y - pad, r.w + 2.0f * pad, r.h + 2.0f * pad};
    // The limit at half the width and height keeps the corner arcs of a small control from
    // overlapping: padded to 30 by 60 pixels at scale 1, it gets a radius of 15 rather than 22.
    const float radius = std::min({22.0f * scale, r.w * 0.5f, r.h * 0.5f});
    std::vector<Vec2> points;
    const Vec2 corners[4] = {{r.XMax() - radius, r.y + radius}, {r.XMax() - radius, r.YMax() - radius},
                             {r.x + radius, r.YMax() - radius}, {r.x + radius, r.y + radius}};
    const float startDeg[4] = {-90.0f, 0.0f, 90.0f, 180.0f};
    // Each corner is a quarter circle of seven points 15 degrees apart, 28 in all. With y down
    // they run clockwise from the top edge, and the line from one arc to the next makes the
    // straight side.
    for (int k = 0; k < 4; ++k)
        for (int i = 0; i <= 6; ++i) {
            const float a = (startDeg[k] + 15.0f * static_cast<float>(i)) * kDegToRad;
            points.push_back({corners[k].x + radius * std::cos(a), corners[k].y + radius * std::sin(a)});
        }
    // A slow pulse draws the eye without flashing.
    const float pulse = 0.8f + 0.2f * std::sin(static_cast<float>(Time::UnscaledNow()) * 5.0f);
    painter.SetClip(nullptr);
    // The wider dark line goes first, so the bright one on top leaves a dark rim on both sides and
    // the ring shows on light and dark backgrounds alike.
    painter.DrawPolyline(Affine2{}, points, 10.0f * scale, kRingInk.WithAlpha(0.85f * pulse), true);
    painter.DrawPolyline(Affine2{}, points, 5.5f * scale, kRing.WithAlpha(pulse), true);
}

}  // namespace eng
