/*
 * Runs the UI by walking the object tree of each root canvas. One walk lays elements out top down,
 * draws them if it is given a painter, and appends raycast targets to m_Hits in draw order;
 * Raycast reads that list backwards to find what is on top. OnInput first settles the layout, then
 * releases targets that can no longer take their pointer, feeds the pointer events to the down,
 * move and up handlers, and finally passes typing to the focused field. Pressed, dragged and
 * hovered components are kept as raw pointers beside a reference to their object, which is tested
 * before use because callbacks can change the scene.
 */
#include "engine/ui/UiSystem.h"

#include <algorithm>
#include <cassert>

#include "engine/core/EnabledSet.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/render/Painter.h"
#include "engine/render/Screen.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Mask.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiBehaviour.h"

namespace eng {
namespace {

UiSystem* g_Current = nullptr;

Rect Intersect(Rect a, Rect b) {
    const float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    const float x1 = std::min(a.XMax(), b.XMax()), y1 = std::min(a.YMax(), b.YMax());
    return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

bool IsAncestorOrSelf(const GameObject* ancestor, const GameObject* o) {
    for (; o; o = o->Parent())
        if (o == ancestor) return true;
    return false;
}

// The nearest object wins, and within one object the first matching component in component order.
// Disabled behaviours are passed over, so the search goes on to the ancestors. A null start gives
// null.
template <class Pred>
UiBehaviour* FindUp(GameObject* o, Pred pred) {
    for (; o; o = o->Parent())
        for (const auto& c : o->Components())
            if (auto* b = dynamic_cast<UiBehaviour*>(c.get()); b && b->Enabled() && pred(*b)) return b;
    return nullptr;
}

float ScreenScale() { return Canvas::ScaleFactor(Screen::Width(), Screen::Height()); }

}  // namespace

UiSystem::UiSystem() {
    assert(!g_Current && "one UI system at a time");
    g_Current = this;
}

UiSystem::~UiSystem() {
    // The deferred flag is static and outlives the system, so it is cleared here; later reads then
    // answer from the stored layout.
    if (g_Current == this) {
        g_Current = nullptr;
        RectTransform::sLayoutDeferred = false;
    }
}

void RectTransform::LayOutDeferred() {
    // Cleared before the layout runs, because WalkTree itself reads LocalRect() and ToScreen(),
    // which would otherwise come straight back here.
    sLayoutDeferred = false;
    if (UiSystem* ui = UiSystem::Current()) ui->UpdateLayout();
}

UiSystem* UiSystem::Current() { return g_Current; }

// Forgets everything that refers to objects of the old scene. Held pointers are dropped without an
// OnPointerUp, and the focused field without an EndEdit.
void UiSystem::OnSceneLoading(Scene&) {
    m_LaidOutByDraw = false;
    RectTransform::sLayoutDeferred = false;
    m_Tracks.clear();
    m_Focused = {};
    m_HoverObject = {};
    m_Hover = nullptr;
    m_Hits.clear();
}

// --- layout and drawing ---------------------------------------------------------------------------

void UiSystem::RootCanvases(std::vector<Canvas*>& canvases) const {
    canvases.clear();
    if (!Engine::Exists()) return;
    for (Canvas* canvas : EnabledSet<Canvas>::All()) {
        GameObject& o = canvas->gameObject();
        if (o.IsDestroyed() || !o.ActiveInHierarchy()) continue;
        // A canvas inside another canvas is just part of its tree.
        bool nested = false;
        // An outer canvas counts just while enabled, so a canvas under a disabled one is a root of
        // its own.
        for (GameObject* p = o.Parent(); p && !nested; p = p->Parent())
            if (auto* outer = p->GetComponent<Canvas>(); outer && outer->Enabled()) nested = true;
        if (!nested) canvases.push_back(canvas);
    }
    auto before = [](const Canvas* a, const Canvas* b) {
        const bool aWorld = a->renderMode == Canvas::Mode::WorldSpace, bWorld = b->renderMode == Canvas::Mode::WorldSpace;
        if (aWorld != bWorld) return aWorld;  // labels in the world go under the screen's UI
        return a->sortingOrder < b->sortingOrder;
    };
    // Stable, as std::stable_sort, without the buffer it takes: a screen has a few canvases.
    for (std::size_t i = 1; i < canvases.size(); ++i) {
        // Moves a canvas only past those it must strictly precede, so equal ones keep their order:
        // sorting orders 0, 5, 0 become 0, 0, 5 with the first 0 still in front.
        Canvas* c = canvases[i];
        std::size_t j = i;
        for (; j > 0 && before(c, canvases[j - 1]); --j) canvases[j] = canvases[j - 1];
        canvases[j] = c;
    }
}

// A null painter means layout without drawing; null hits means no targets are recorded.
void UiSystem::WalkCanvas(Canvas& canvas, Painter* painter, std::vector<Entry>* hits) {
    GameObject& o = canvas.gameObject();
    auto* rt = o.GetComponent<RectTransform>();
    Walk root;
    if (canvas.renderMode == Canvas::Mode::ScreenSpace) {
        const int w = Screen::Width(), h = Screen::Height();
        const float s = Canvas::ScaleFactor(w, h);
        const Vec2 size = Canvas::CanvasSize(w, h);
        // The root's origin is the middle of the screen, and the -s flips y up to y down. On
        // 1920x1080 with s = 1.5, the point (-640, 360) maps to (0, 0), the top left corner.
        root.rect = {-size.x * 0.5f, -size.y * 0.5f, size.x, size.y};
        root.toScreen = {s, 0.0f, 0.0f, -s, w * 0.5f, h * 0.5f};
    } else {
        Camera* camera = Camera::Main();
        // With no main camera a world canvas is neither laid out nor drawn, and its elements keep
        // their previous layout.
        if (!camera) return;
        const Vec2 size = rt ? rt->sizeDelta : Vec2{100.0f, 100.0f};
        const Vec2 pivot = rt ? rt->pivot : Vec2{0.5f, 0.5f};
        root.rect = {-pivot.x * size.x, -pivot.y * size.y, size.x, size.y};
        // Applied right to left: canvas units to world, then world to screen. At 0.01 world units
        // per unit and a scale of 1, 100 canvas units span 1 world unit.
        root.toScreen = camera->WorldToScreenAffine() *
                        Affine2::Pose(o.Position().XY(), o.Rotation(), o.LossyScale() * canvas.worldUnitsPerUnit);
        hits = nullptr;  // world labels take no pointers
    }
    if (rt) rt->SetLayout(root.rect, root.toScreen);
    WalkTree(o, root, true, painter, hits);
}

// Works on a copy of the parent's state, so alpha, blocking and clip reach descendants but not
// siblings. Inactive subtrees are skipped whole and keep their old layout. An object without a
// RectTransform passes its parent's rectangle and map on.
void UiSystem::WalkTree(GameObject& o, const Walk& parent, bool isRoot, Painter* painter, std::vector<Entry>* hits) {
    if (!o.ActiveSelf() || o.IsDestroyed()) return;
    Walk here = parent;
    if (!isRoot) {
        if (auto* rt = o.GetComponent<RectTransform>()) {
            rt->Layout(parent.rect, parent.toScreen);
            here.rect = rt->LocalRect();
            here.toScreen = rt->ToScreen();
        }
    }
    // Groups combine down the tree: alpha 0.5 inside 0.5 gives 0.25, and once one group stops
    // blocking raycasts nothing below it can block again.
    if (auto* group = o.GetComponent<CanvasGroup>()) {
        here.alpha *= std::clamp(group->alpha, 0.0f, 1.0f);
        here.blocks = here.blocks && group->blocksRaycasts;
    }
    for (const auto& c : o.Components()) {
        auto* g = dynamic_cast<Graphic*>(c.get());
        if (!g || !g->Enabled()) continue;
        // Invisible graphics are only spared the drawing; the hit test below does not look at
        // alpha, so a fully transparent one still takes pointers.
        if (painter && here.alpha > 0.0f && (!here.hasClip || (here.clip.w > 0 && here.clip.h > 0))) {
            painter->SetClip(here.hasClip ? &here.clip : nullptr);
            g->DrawGraphic(*painter, here.toScreen, here.rect, here.alpha);
        }
        // A map squashed to almost no area has no usable inverse, so such an element takes no
        // hits.
        if (hits && g->raycastTarget && here.blocks && std::abs(here.toScreen.Determinant()) > 1e-9f)
            hits->push_back({g, here.rect, here.toScreen.Inverse(), here.hasClip, here.clip});
    }
    // Comes after the object's own graphics, so the mask clips its children and not itself. Nested
    // masks narrow the clip to their overlap.
    if (o.GetComponent<Mask>()) {
        const Rect bounds = here.toScreen.ApplyBounds(here.rect);
        here.clip = here.hasClip ? Intersect(here.clip, bounds) : bounds;
        here.hasClip = true;
    }
    // By index: nothing in a walk adds or removes children, and a copy would cost every frame.
    const std::vector<GameObject*>& children = o.Children();
    for (std::size_t i = 0; i < children.size(); ++i) WalkTree(*children[i], here, false, painter, hits);
    if (painter && here.hasClip != parent.hasClip) painter->SetClip(parent.hasClip ? &parent.clip : nullptr);
}

void UiSystem::OweLayoutStep(LayoutStep step) {
    if (std::find(s_OwedSteps.begin(), s_OwedSteps.end(), step) == s_OwedSteps.end()) s_OwedSteps.push_back(step);
}

void UiSystem::RunOwedSteps() {
    std::vector<LayoutStep> steps;
    // Swapped out first, so a step that owes another while running adds to the emptied list, not
    // the one being looped over. The new step waits for the next layout.
    steps.swap(s_OwedSteps);
    for (LayoutStep step : steps) step();
}

void UiSystem::UpdateLayout() {
    RectTransform::sLayoutDeferred = false;
    // Owed steps run before the walk so that what they change is part of this same layout.
    RunOwedSteps();
    m_Hits.clear();
    RootCanvases(m_LayoutCanvases);
    for (Canvas* canvas : m_LayoutCanvases) WalkCanvas(*canvas, nullptr, &m_Hits);
}

void UiSystem::Draw(Painter& painter) {
    // One walk lays out, draws and records the hit targets, which then answer the next frame's
    // pointers: the layout the player saw.
    RectTransform::sLayoutDeferred = false;
    RunOwedSteps();
    m_Hits.clear();
    RootCanvases(m_DrawCanvases);
    for (Canvas* canvas : m_DrawCanvases) WalkCanvas(*canvas, &painter, &m_Hits);
    painter.SetClip(nullptr);
    m_LaidOutByDraw = true;
}

// Returns the topmost graphic even if no control listens to it, which is how a plain panel blocks
// what it covers. A point outside an entry's clip falls through to the entries beneath.
Graphic* UiSystem::Raycast(Vec2 px) {
    if (RectTransform::sLayoutDeferred) UpdateLayout();
    for (auto it = m_Hits.rbegin(); it != m_Hits.rend(); ++it) {
        if (it->hasClip && !it->clip.Contains(px)) continue;
        if (it->local.Contains(it->fromScreen.Apply(px))) return it->graphic;
    }
    return nullptr;
}

// --- pointers -------------------------------------------------------------------------------------

UiSystem::PointerTrack& UiSystem::Track(int pointerId) {
    // The reference points into the vector, so adding another pointer can invalidate it; OnInput
    // asks again for each event.
    for (PointerTrack& t : m_Tracks)
        if (t.pointerId == pointerId) return t;
    m_Tracks.push_back({});
    m_Tracks.back().pointerId = pointerId;
    return m_Tracks.back();
}

UiBehaviour* UiSystem::Press(const PointerTrack& t) const { return t.pressObject ? t.press : nullptr; }
UiBehaviour* UiSystem::Dragged(const PointerTrack& t) const { return t.dragObject ? t.drag : nullptr; }

void UiSystem::OnInput() {
    InputSystem* input = InputSystem::Current();
    // The last frame's draw laid everything out; pointers need a fresh hit list, since objects
    // destroyed at the end of that frame may still be in it. With no pointers and no draw (headless)
    // the layout waits until something reads it: most frames nothing does.
    if (input && !input->PointerEvents().empty()) {
        UpdateLayout();
    } else if (!m_LaidOutByDraw) {
        RectTransform::sLayoutDeferred = true;
    }
    // Holds for one frame: unless Draw sets it again, the next frame without pointers defers its
    // layout.
    m_LaidOutByDraw = false;
    if (!input) return;
    // Touches arrive as fractions of the screen; measure them in the pixels the UI is laid out in.
    input->SetScreenSize(Screen::Width(), Screen::Height());

    // Controls that were switched off, hidden or made non-interactable let go of their pointers.
    for (PointerTrack& t : m_Tracks) {
        // Reported as cancelled, so no click follows. The pointer still counts as down, and its
        // drag target is judged separately.
        if (UiBehaviour* p = Press(t); p && (!p->IsActiveAndEnabled() || !p->TakesPress())) {
            p->OnPointerUp({t.pointerId, t.lastPosition, t.pressPosition, {}}, true);
            t.press = nullptr;
            t.pressObject = {};
        }
        if (UiBehaviour* d = Dragged(t); d && (!d->IsActiveAndEnabled() || !d->TakesDrag())) {
            // Sent only if the drag had begun, so OnEndDrag is not called without an OnBeginDrag.
            if (t.dragging) d->OnEndDrag({t.pointerId, t.lastPosition, t.pressPosition, {}});
            t.drag = nullptr;
            t.dragObject = {};
        }
    }

    for (const PointerEvent& e : input->PointerEvents()) {
        PointerTrack& t = Track(e.pointerId);
        switch (e.kind) {
            case PointerEvent::Kind::Down: HandleDown(t, e.position); break;
            case PointerEvent::Kind::Move: HandleMove(t, e.position); break;
            case PointerEvent::Kind::Up: HandleUp(t, e.position); break;
        }
    }
    // Pointer 0 keeps its track when lifted; the others are dropped so the list does not grow with
    // new ids.
    std::erase_if(m_Tracks, [](const PointerTrack& t) { return !t.down && t.pointerId != 0; });

    // Comes after the pointer events, so a field focused by a click this frame also gets this
    // frame's typing.
    if (InputField* field = FocusedField()) {
        if (!field->IsActiveAndEnabled()) {
            m_Focused = {};
        } else {
            field->ProcessTyping(input->TextEdits());
        }
    }
}

void UiSystem::HandleDown(PointerTrack& t, Vec2 px) {
    // A second down without an up first completes the earlier press as a normal release, which may
    // click.
    if (t.down) HandleUp(t, px);
    t.down = true;
    t.dragging = false;
    t.pressPosition = t.lastPosition = px;
    Graphic* hit = Raycast(px);
    GameObject* target = hit ? &hit->gameObject() : nullptr;
    // Press and drag targets are looked up separately: on a button inside a carousel, the button
    // can take the press and the carousel the drag.
    t.press = FindUp(target, [](UiBehaviour& b) { return b.TakesPress(); });
    t.pressObject = t.press ? &t.press->gameObject() : nullptr;
    t.drag = FindUp(target, [](UiBehaviour& b) { return b.TakesDrag(); });
    t.dragObject = t.drag ? &t.drag->gameObject() : nullptr;
    if (InputField* field = FocusedField(); field && static_cast<UiBehaviour*>(field) != t.press) field->EndEdit();
    // Looked up again through Press because ending the edit above may run listeners that remove
    // the target.
    if (UiBehaviour* p = Press(t)) p->OnPointerDown({t.pointerId, px, t.pressPosition, {}});
}

void UiSystem::HandleMove(PointerTrack& t, Vec2 px) {
    if (!t.down) {
        if (t.pointerId == 0) UpdateHover(px);
        return;
    }
    // Built before lastPosition is overwritten, or delta would be zero.
    const PointerEventData data{t.pointerId, px, t.pressPosition, px - t.lastPosition};
    t.lastPosition = px;
    UiBehaviour* drag = Dragged(t);
    if (!drag) return;
    if (!t.dragging) {
        // Measured from where the pointer went down, so slow movement adds up: three moves of 4
        // pixels one way count as 12. The threshold is scaled from canvas units to pixels.
        if ((px - t.pressPosition).Length() < kDragThreshold * ScreenScale()) return;
        t.dragging = true;
        // When one element takes both press and drag, as a slider does, it keeps its press and
        // gets its normal release later.
        if (UiBehaviour* p = Press(t); p && p != drag) {
            p->OnPointerUp(data, true);
            t.press = nullptr;
            t.pressObject = {};
        }
        drag->OnBeginDrag(data);
        // OnBeginDrag may have removed the target. If not, the move that starts the drag is also
        // delivered as its first OnDrag.
        drag = Dragged(t);
        if (!drag) return;
    }
    drag->OnDrag(data);
}

void UiSystem::HandleUp(PointerTrack& t, Vec2 px) {
    if (!t.down) return;
    const PointerEventData data{t.pointerId, px, t.pressPosition, px - t.lastPosition};
    t.down = false;
    t.lastPosition = px;
    if (UiBehaviour* d = Dragged(t); d && t.dragging) d->OnEndDrag(data);
    if (UiBehaviour* p = Press(t)) {
        const ObjectRef pressObject = t.pressObject;
        p->OnPointerUp(data, false);
        UpdateLayout();  // the release may have moved or hidden things
        Graphic* hit = Raycast(px);
        // The click needs the pressed object to have survived its release handler and to be under
        // the pointer still. A hit on a descendant counts, such as the label on a button.
        if (pressObject && p->IsActiveAndEnabled() && hit && IsAncestorOrSelf(pressObject.Get(), &hit->gameObject()))
            p->OnPointerClick(data);
    }
    t.press = t.drag = nullptr;
    t.pressObject = t.dragObject = {};
    t.dragging = false;
}

// Staying on the same control calls nothing; otherwise the old one hears its exit before the new
// one hears its enter. A hovered control whose object is gone gets no exit.
void UiSystem::UpdateHover(Vec2 px) {
    Graphic* hit = Raycast(px);
    UiBehaviour* now = FindUp(hit ? &hit->gameObject() : nullptr, [](UiBehaviour& b) { return b.TakesPress(); });
    UiBehaviour* was = m_HoverObject ? m_Hover : nullptr;
    if (now == was) return;
    if (was) was->OnPointerExit();
    m_Hover = now;
    m_HoverObject = now ? &now->gameObject() : nullptr;
    if (now) now->OnPointerEnter();
}

InputField* UiSystem::FocusedField() const { return m_Focused.Get(); }

void UiSystem::Focus(InputField* field) {
    InputField* old = m_Focused.Get();
    // Set before the old field ends its edit, so callbacks run by that edit already see the new
    // focus. Passing null just ends the current edit.
    m_Focused = field;
    if (old && old != field) old->EndEdit();
}

}  // namespace eng
