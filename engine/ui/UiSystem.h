#pragma once
// The UI system: lays out every canvas, routes pointer events to controls and draws the UI after
// the world. Add it to the engine after the InputSystem (its input step reads this frame's
// pointer events) and to the renderer as a pass:
//
//   eng::InputSystem input;  eng::UiSystem ui;
//   engine.AddSystem(&input); engine.AddSystem(&ui); ... engine.AddSystem(renderer);
//   renderer->AddPass(&ui);
//
// Without a renderer the UI still lays out on Screen's size and takes input (headless runs).

#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/render/Geometry.h"
#include "engine/render/Renderer.h"

namespace eng {

class Canvas;
class Graphic;
class InputField;
class RectTransform;
class UiBehaviour;

class UiSystem : public EngineSystem, public RenderPass {
public:
    UiSystem();
    ~UiSystem() override;
    UiSystem(const UiSystem&) = delete;
    UiSystem& operator=(const UiSystem&) = delete;

    static UiSystem* Current();

    // Pixels (at the reference scale) a pointer must move before a drag begins.
    static constexpr float kDragThreshold = 12.0f;

    void OnInput() override;
    void Draw(Painter& painter) override;
    void OnSceneLoading(Scene& scene) override;

    // Lays out every active canvas on Screen's size.
    void UpdateLayout();
    // For game code that places UI objects itself (the labels over the racers): while the UI's
    // layout is put off (RectTransform::sLayoutDeferred), such a step may wait too. It then runs
    // first thing in the next layout or draw, whatever asks for it. Owing a step twice runs it once.
    using LayoutStep = void (*)();
    static void OweLayoutStep(LayoutStep step);
    // The topmost graphic that takes hits at a screen point, or nullptr.
    Graphic* Raycast(Vec2 screenPx);
    InputField* FocusedField() const;
    void Focus(InputField* field);

private:
    struct Entry {
        Graphic* graphic;
        Rect local;
        Affine2 fromScreen;
        bool hasClip;
        Rect clip;  // screen pixels
    };
    struct Walk {
        Rect rect;
        Affine2 toScreen;
        float alpha = 1.0f;
        bool hasClip = false;
        Rect clip;
        bool blocks = true;
    };
    struct PointerTrack {
        int pointerId = 0;
        ObjectRef pressObject;   // object of the press target
        UiBehaviour* press = nullptr;
        ObjectRef dragObject;
        UiBehaviour* drag = nullptr;
        bool dragging = false;
        bool down = false;
        Vec2 pressPosition;
        Vec2 lastPosition;
    };
    // Lays out (and, with a painter, draws) the subtree under a parent in state parent.
    void WalkTree(GameObject& object, const Walk& parent, bool isRoot, Painter* painter, std::vector<Entry>* hits);
    void WalkCanvas(Canvas& canvas, Painter* painter, std::vector<Entry>* hits);
    // Into out (kept between frames, so a frame allocates nothing here).
    void RootCanvases(std::vector<Canvas*>& out) const;
    static void RunOwedSteps();
    PointerTrack& Track(int pointerId);
    void HandleDown(PointerTrack& t, Vec2 px);
    void HandleMove(PointerTrack& t, Vec2 px);
    void HandleUp(PointerTrack& t, Vec2 px);
    void UpdateHover(Vec2 px);
    UiBehaviour* Press(const PointerTrack& t) const;
    UiBehaviour* Dragged(const PointerTrack& t) const;

    std::vector<Entry> m_Hits;  // draw order of the screen canvases, from the last layout
    std::vector<Canvas*> m_LayoutCanvases, m_DrawCanvases;
    bool m_LaidOutByDraw = false;  // a draw walked the tree since the last input step
    std::vector<PointerTrack> m_Tracks;
    Ref<InputField> m_Focused;
    ObjectRef m_HoverObject;
    UiBehaviour* m_Hover = nullptr;
    static inline std::vector<LayoutStep> s_OwedSteps;
};

}  // namespace eng
