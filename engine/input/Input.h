#pragma once
// Input: keys, the back key, pointers (mouse and fingers), gamepads and typed text.
//
// The InputSystem's input step (first in every frame) turns this frame's events into state:
// keys held, pressed and released this frame; pointer events in arrival order; gamepad triggers
// and buttons; typed text. The real back-end polls SDL; scripted input (tests, the game's own
// autodrive) is injected between frames and goes through the same path at the next input step,
// so a scripted press looks exactly like a real one.
//
// Pointer 0 is the mouse; fingers are pointers 1, 2, ... for as long as they touch. Positions are
// screen pixels, y down, origin top left. Injected pointers are given in the 1280x720 reference
// frame (same orientation), scaled to the screen like the UI canvas.
//
// Game code reads through the eng::Input functions; they answer "nothing pressed" when there is
// no input system (unit tests of game rules).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Math.h"

namespace eng {

enum class Key : std::uint8_t {
    Left, Right, Up, Down,
    A, D, W, S, P, R, M,
    Space, Escape, Enter, Backspace, Tab, Delete,
    F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
    Count
};

enum class GamepadButton : std::uint8_t { A, B, X, Y, Start, Back, DpadUp, DpadDown, DpadLeft, DpadRight, Count };
enum class GamepadAxis : std::uint8_t { LeftTrigger, RightTrigger, LeftX, LeftY, Count };

struct PointerEvent {
    enum class Kind : std::uint8_t { Down, Move, Up };
    Kind kind = Kind::Move;
    int pointerId = 0;
    Vec2 position;  // screen pixels
};

// Text entry in the order it happened: typed text, Backspace (with key repeat) and Enter.
struct TextEdit {
    enum class Kind : std::uint8_t { Insert, Backspace, Enter };
    Kind kind = Kind::Insert;
    std::string text;  // Insert: UTF-8
};

struct PointerState {
    int pointerId = 0;
    Vec2 position;  // screen pixels
    bool down = false;
};

class InputSystem : public EngineSystem {
public:
    struct Def {
        bool pollSdl = true;  // false: scripted only (headless), SDL events are never read
    };
    explicit InputSystem(Def def);
    InputSystem() : InputSystem(Def{}) {}
    ~InputSystem() override;
    InputSystem(const InputSystem&) = delete;
    InputSystem& operator=(const InputSystem&) = delete;

    // The live input system, or nullptr.
    static InputSystem* Current();

    void OnInput() override;

    bool IsKeyDown(Key key) const;
    bool WasKeyPressed(Key key) const;
    bool WasKeyReleased(Key key) const;
    // Escape, the Android back key or the gamepad's B button, pressed this frame.
    bool BackPressed() const { return m_BackPressed; }
    // Takes this frame's back press away from later readers (an open popup closed on it).
    void ConsumeBack() { m_BackPressed = false; }

    const std::vector<PointerEvent>& PointerEvents() const { return m_PointerEvents; }
    const std::vector<PointerState>& Pointers() const { return m_Pointers; }
    // Last known position of a pointer (screen pixels); of the last that moved when id < 0.
    Vec2 PointerPosition(int pointerId = -1) const;

    bool IsGamepadButtonDown(GamepadButton button) const;
    bool WasGamepadButtonPressed(GamepadButton button) const;
    // Triggers 0..1, sticks -1..1 (y down).
    float GamepadAxisValue(GamepadAxis axis) const;
    int GamepadCount() const;

    // UTF-8 typed this frame.
    const std::string& TextTyped() const { return m_TextTyped; }
    const std::vector<TextEdit>& TextEdits() const { return m_TextEdits; }
    // Opens or closes the platform's text entry (on-screen keyboard on a phone).
    void BeginTextInput();
    void EndTextInput();

    // The size pointers are measured in; kept current from window events.
    void SetScreenSize(int widthPx, int heightPx);

    // For a system that takes input before the UI and the game (an advert over the screen): drops
    // this frame's presses, releases, back key, pointer events, typed text and button presses, so
    // later readers see a frame without input. Held keys and pointers stay held.
    void ClearFrameInput();
    // Drops this frame's pointer events for which drop returns true.
    template <class Pred>
    void DropPointerEvents(Pred drop) {
        std::erase_if(m_PointerEvents, drop);
    }

    // Scripted input, applied at the next input step in the order given.
    void InjectKey(Key key, bool down);
    void InjectBack();
    // The platform's word on the app's life, as the next input step would read it from SDL.
    void InjectAppEvent(AppEvent event);
    void InjectPointer(int pointerId, Vec2 referencePos, bool down);
    void InjectPointerPx(int pointerId, Vec2 screenPx, bool down);
    void InjectText(std::string_view utf8);
    void InjectGamepadButton(GamepadButton button, bool down);
    void InjectGamepadAxis(GamepadAxis axis, float value);

private:
    struct Raw {
        enum class Kind : std::uint8_t { Key, Back, Pointer, Text, PadButton, PadAxis, App } kind = Kind::Key;
        int code = 0;        // key, button or axis; pointer id
        int state = 0;       // pointer: -1 up, 0 move, 1 down; key/button: 0 up, 1 down
        Vec2 position;       // pointer, screen pixels
        float value = 0.0f;  // axis
        std::string text;
    };
    void Apply(const Raw& raw);
    void PollSdl();
    void PointerAt(int pointerId, Vec2 px, int downState);  // -1 up, 0 move, 1 down
    int FingerPointer(std::int64_t fingerId, bool create);

    Def m_Def;
    std::vector<Raw> m_Queue;
    bool m_Down[static_cast<int>(Key::Count)] = {};
    bool m_Pressed[static_cast<int>(Key::Count)] = {};
    bool m_Released[static_cast<int>(Key::Count)] = {};
    bool m_BackPressed = false;
    std::vector<PointerEvent> m_PointerEvents;
    std::vector<PointerState> m_Pointers;
    Vec2 m_LastPointer;
    std::vector<std::pair<std::int64_t, int>> m_Fingers;  // SDL finger id -> pointer id
    bool m_PadDown[static_cast<int>(GamepadButton::Count)] = {};
    bool m_PadPressed[static_cast<int>(GamepadButton::Count)] = {};
    float m_PadAxis[static_cast<int>(GamepadAxis::Count)] = {};
    std::vector<void*> m_Gamepads;  // SDL_GameController*
    std::string m_TextTyped;
    std::vector<TextEdit> m_TextEdits;
    int m_ScreenWidth = 1280;
    int m_ScreenHeight = 720;
    bool m_OwnsSubsystems = false;
    // Gamepads are looked for once the first frame is on screen: their set-up (the device
    // manager's scan) would otherwise hold the first frame back.
    bool m_PadsPending = false;
    bool m_OwnsPads = false;
    int m_InputFrames = 0;
};

// Reads of the current input system; all false / zero without one.
namespace Input {
bool IsKeyDown(Key key);
bool WasKeyPressed(Key key);
bool WasKeyReleased(Key key);
bool BackPressed();
Vec2 PointerPosition(int pointerId = -1);
bool IsGamepadButtonDown(GamepadButton button);
bool WasGamepadButtonPressed(GamepadButton button);
float GamepadAxisValue(GamepadAxis axis);
}  // namespace Input

}  // namespace eng
