/*
 * Turns SDL events and scripted input into per-frame state that the rest of the program reads.
 * OnInput drives it once a frame: it clears the one-frame flags, applies the scripted queue, then
 * drains SDL, so both sources land in the same state. Key changes, typed text, gamepad input, back
 * presses and app events go through Apply, while pointer input of either source ends in PointerAt.
 * Held state (m_Down, m_PadDown, m_PadAxis, m_Pointers) lasts across frames; presses, releases and
 * event lists last until the next step. The Input functions at the end reach the live system
 * through g_Current.
 */
#include <SDL.h>

#include <algorithm>
#include <cassert>

#include "engine/input/Input.h"
#include "engine/platform/WindowOpener.h"

namespace eng {
namespace {

// Not an owner: the constructor sets it and the destructor clears it, so it is null whenever no
// system is alive.
InputSystem* g_Current = nullptr;

constexpr float kReferenceWidth = 1280.0f;  // the UI canvas's reference frame
constexpr float kReferenceHeight = 720.0f;

// Maps scancodes, which name a key's place on the keyboard, so W, A, S and D stay together on
// other layouts. Returns -1 for a key the engine does not know, which the caller must drop before
// it indexes the key arrays.
int KeyFromScancode(SDL_Scancode sc) {
    switch (sc) {
        case SDL_SCANCODE_LEFT: return static_cast<int>(Key::Left);
        case SDL_SCANCODE_RIGHT: return static_cast<int>(Key::Right);
        case SDL_SCANCODE_UP: return static_cast<int>(Key::Up);
        case SDL_SCANCODE_DOWN: return static_cast<int>(Key::Down);
        case SDL_SCANCODE_A: return static_cast<int>(Key::A);
        case SDL_SCANCODE_D: return static_cast<int>(Key::D);
        case SDL_SCANCODE_W: return static_cast<int>(Key::W);
        case SDL_SCANCODE_S: return static_cast<int>(Key::S);
        case SDL_SCANCODE_P: return static_cast<int>(Key::P);
        case SDL_SCANCODE_R: return static_cast<int>(Key::R);
        case SDL_SCANCODE_M: return static_cast<int>(Key::M);
        case SDL_SCANCODE_SPACE: return static_cast<int>(Key::Space);
        case SDL_SCANCODE_ESCAPE: return static_cast<int>(Key::Escape);
        case SDL_SCANCODE_RETURN:
        case SDL_SCANCODE_KP_ENTER: return static_cast<int>(Key::Enter);
        case SDL_SCANCODE_BACKSPACE: return static_cast<int>(Key::Backspace);
        case SDL_SCANCODE_TAB: return static_cast<int>(Key::Tab);
        case SDL_SCANCODE_DELETE: return static_cast<int>(Key::Delete);
        default:
            // The offset works because F1 to F12 are consecutive both in SDL and in Key: F5 is F1
            // + 4 in each. Inserting a key among them in the enum would break this.
            if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F12)
                return static_cast<int>(Key::F1) + (sc - SDL_SCANCODE_F1);
            return -1;
    }
}

// Returns -1 for buttons without a GamepadButton, such as the shoulder buttons; PollSdl ignores
// those.
int PadButton(Uint8 b) {
    switch (b) {
        case SDL_CONTROLLER_BUTTON_A: return static_cast<int>(GamepadButton::A);
        case SDL_CONTROLLER_BUTTON_B: return static_cast<int>(GamepadButton::B);
        case SDL_CONTROLLER_BUTTON_X: return static_cast<int>(GamepadButton::X);
        case SDL_CONTROLLER_BUTTON_Y: return static_cast<int>(GamepadButton::Y);
        case SDL_CONTROLLER_BUTTON_START: return static_cast<int>(GamepadButton::Start);
        case SDL_CONTROLLER_BUTTON_BACK: return static_cast<int>(GamepadButton::Back);
        case SDL_CONTROLLER_BUTTON_DPAD_UP: return static_cast<int>(GamepadButton::DpadUp);
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return static_cast<int>(GamepadButton::DpadDown);
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return static_cast<int>(GamepadButton::DpadLeft);
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return static_cast<int>(GamepadButton::DpadRight);
        default: return -1;
    }
}

// Returns -1 for the axes that are not tracked, which include both axes of the right stick.
int PadAxis(Uint8 a) {
    switch (a) {
        case SDL_CONTROLLER_AXIS_TRIGGERLEFT: return static_cast<int>(GamepadAxis::LeftTrigger);
        case SDL_CONTROLLER_AXIS_TRIGGERRIGHT: return static_cast<int>(GamepadAxis::RightTrigger);
        case SDL_CONTROLLER_AXIS_LEFTX: return static_cast<int>(GamepadAxis::LeftX);
        case SDL_CONTROLLER_AXIS_LEFTY: return static_cast<int>(GamepadAxis::LeftY);
        default: return -1;
    }
}

// Scripted pointer states resolve against the pointer's state when they are applied.
constexpr int kWantDown = 2;
constexpr int kWantUp = -2;

}  // namespace

InputSystem::InputSystem(Def def) : m_Def(def) {
    assert(!g_Current && "one input system at a time");
    g_Current = this;
    if (m_Def.pollSdl && SDL_InitSubSystem(SDL_INIT_EVENTS) == 0) m_OwnsSubsystems = true;
    // Gamepads are only looked for when the event subsystem started, so a scripted-only system
    // never opens one.
    m_PadsPending = m_OwnsSubsystems;
    // The mouse entry exists from the start and OnInput never erases it, so pointer 0 can be
    // looked up before any motion arrives.
    m_Pointers.push_back({0, {}, false});
}

// Pads are closed while their subsystem is still running. Each subsystem is quit only if this
// object started it, because SDL counts the starts and quits.
InputSystem::~InputSystem() {
    for (void* pad : m_Gamepads) SDL_GameControllerClose(static_cast<SDL_GameController*>(pad));
    if (m_OwnsPads) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    if (m_OwnsSubsystems) SDL_QuitSubSystem(SDL_INIT_EVENTS);
    if (g_Current == this) g_Current = nullptr;
}

InputSystem* InputSystem::Current() { return g_Current; }

// The order matters: clearing must come before anything is applied, or this frame's presses would
// be wiped. Scripted input goes before SDL events, so a real event in the same frame has the last
// word on a key's held state.
void InputSystem::OnInput() {
    ClearFrameInput();
    // Fingers that lifted last frame are gone now; the mouse stays as pointer 0.
    std::erase_if(m_Pointers, [](const PointerState& p) { return p.pointerId != 0 && !p.down; });

    // Swapping empties m_Queue before the loop, so anything injected while these entries are
    // applied waits for the next step and cannot invalidate the iteration.
    std::vector<Raw> queued;
    queued.swap(m_Queue);
    for (const Raw& raw : queued) Apply(raw);
    // The second frame's input: the first frame has been shown. Pads already plugged in
    // arrive as device events, as they would at start.
    // SDL's video set-up may still be running on its thread (platform/WindowOpener.h), and no SDL
    // call may meet it: nothing can have happened yet in a window that does not exist.
    const bool videoStarting = Platform::VideoStarting();
    // The count rises only while pads are pending: 1 on the first step, 2 on the second, which is
    // the first to pass. If video is still starting then, the test is repeated on later steps. The
    // pending flag is cleared before the attempt, so a failed start is not tried again.
    if (m_PadsPending && ++m_InputFrames >= 2 && !videoStarting) {
        m_PadsPending = false;
        m_OwnsPads = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
    }
    if (m_Def.pollSdl && !videoStarting) PollSdl();
}

// Leaves m_Down, m_PadDown, m_PadAxis and m_Pointers alone, so a key held through this call still
// reads as down but gives no new press.
void InputSystem::ClearFrameInput() {
    std::fill(std::begin(m_Pressed), std::end(m_Pressed), false);
    std::fill(std::begin(m_Released), std::end(m_Released), false);
    std::fill(std::begin(m_PadPressed), std::end(m_PadPressed), false);
    m_BackPressed = false;
    m_PointerEvents.clear();
    m_TextTyped.clear();
    m_TextEdits.clear();
}

void InputSystem::PollSdl() {
    const auto AppRaw = [](AppEvent event) {
        Raw raw;
        raw.kind = Raw::Kind::App;
        raw.code = static_cast<int>(event);
        return raw;
    };
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        Raw raw;
        switch (e.type) {
            case SDL_QUIT:
            case SDL_APP_TERMINATING:
                if (Engine::Exists()) Engine::Current().RequestQuit();
                break;
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) SetScreenSize(e.window.data1, e.window.data2);
                // A desktop window that loses focus is the app leaving the screen.
                if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) Apply(AppRaw(AppEvent::Background));
                if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) Apply(AppRaw(AppEvent::Foreground));
                break;
            case SDL_APP_WILLENTERBACKGROUND: Apply(AppRaw(AppEvent::Background)); break;
            case SDL_APP_DIDENTERFOREGROUND: Apply(AppRaw(AppEvent::Foreground)); break;
            case SDL_APP_LOWMEMORY: Apply(AppRaw(AppEvent::LowMemory)); break;
            case SDL_KEYDOWN:
            case SDL_KEYUP: {
                const bool down = e.type == SDL_KEYDOWN;
                // Repeats stop here and never reach Apply, so a held key gives one press.
                // Backspace's first press is recorded by Apply and its repeats are added here.
                if (e.key.repeat) {
                    // Held Backspace keeps deleting.
                    if (down && e.key.keysym.scancode == SDL_SCANCODE_BACKSPACE)
                        m_TextEdits.push_back({TextEdit::Kind::Backspace, {}});
                    break;
                }
                // The Android back key has no entry in Key, so it sets only the back flag, on the
                // press and not on the release.
                if (e.key.keysym.scancode == SDL_SCANCODE_AC_BACK) {
                    if (down) Apply({Raw::Kind::Back});
                    break;
                }
                const int key = KeyFromScancode(e.key.keysym.scancode);
                if (key >= 0) Apply({Raw::Kind::Key, key, down ? 1 : 0});
                break;
            }
            case SDL_TEXTINPUT:
                raw.kind = Raw::Kind::Text;
                raw.text = e.text.text;
                Apply(raw);
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
                // Touches also arrive as mouse events; the finger events carry them.
                if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
                PointerAt(0, {static_cast<float>(e.button.x), static_cast<float>(e.button.y)},
                          e.type == SDL_MOUSEBUTTONDOWN ? 1 : -1);
                break;
            case SDL_MOUSEMOTION:
                if (e.motion.which == SDL_TOUCH_MOUSEID) break;
                PointerAt(0, {static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)}, 0);
                break;
            case SDL_FINGERDOWN:
            case SDL_FINGERMOTION:
            case SDL_FINGERUP: {
                // Only a landing finger may get a new pointer id. Motion or lift from an unknown
                // finger yields -1 and is dropped.
                const int id = FingerPointer(e.tfinger.fingerId, e.type == SDL_FINGERDOWN);
                if (id < 0) break;
                // SDL gives finger positions as fractions of the window: x = 0.5 on a 1280 pixel
                // wide screen becomes 640.
                const Vec2 px{e.tfinger.x * m_ScreenWidth, e.tfinger.y * m_ScreenHeight};
                PointerAt(id, px, e.type == SDL_FINGERDOWN ? 1 : e.type == SDL_FINGERUP ? -1 : 0);
                // The id is looked up before this and forgotten only after the Up event is
                // recorded. The lifted entry in m_Pointers stays until the next step, so its last
                // position can still be read this frame.
                if (e.type == SDL_FINGERUP)
                    std::erase_if(m_Fingers, [&](const auto& f) { return f.first == e.tfinger.fingerId; });
                break;
            }
            case SDL_CONTROLLERDEVICEADDED:
                // For an added device, "which" is a device index; for a removed one it is an
                // instance id. That is why removal below compares joystick instance ids.
                if (SDL_GameController* pad = SDL_GameControllerOpen(e.cdevice.which)) m_Gamepads.push_back(pad);
                break;
            case SDL_CONTROLLERDEVICEREMOVED:
                std::erase_if(m_Gamepads, [&](void* pad) {
                    auto* gc = static_cast<SDL_GameController*>(pad);
                    if (SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(gc)) != e.cdevice.which) return false;
                    SDL_GameControllerClose(gc);
                    return true;
                });
                // All pads write into one shared state, so it is reset when the last one is gone:
                // no further event would let go of a held trigger.
                if (m_Gamepads.empty()) {
                    std::fill(std::begin(m_PadDown), std::end(m_PadDown), false);
                    std::fill(std::begin(m_PadAxis), std::end(m_PadAxis), 0.0f);
                }
                break;
            case SDL_CONTROLLERBUTTONDOWN:
            case SDL_CONTROLLERBUTTONUP: {
                const int b = PadButton(e.cbutton.button);
                if (b >= 0) Apply({Raw::Kind::PadButton, b, e.type == SDL_CONTROLLERBUTTONDOWN ? 1 : 0});
                break;
            }
            case SDL_CONTROLLERAXISMOTION: {
                const int a = PadAxis(e.caxis.axis);
                if (a < 0) break;
                raw.kind = Raw::Kind::PadAxis;
                raw.code = a;
                // SDL axes run from -32768 to 32767, so the lowest value divides to slightly below
                // -1 and needs the clamp.
                raw.value = std::clamp(e.caxis.value / 32767.0f, -1.0f, 1.0f);
                Apply(raw);
                break;
            }
            default: break;
        }
    }
}

// Changes the state for one input. For keys, buttons and axes raw.code is used as an array index
// unchecked, so it must be a valid enum value.
void InputSystem::Apply(const Raw& raw) {
    switch (raw.kind) {
        case Raw::Kind::Key: {
            const bool down = raw.state != 0;
            bool& held = m_Down[raw.code];
            // Presses and releases are edges against the held state: a second down while held adds
            // no press. A down and an up within one step set both flags and leave the key not
            // held, so a quick tap is not lost.
            if (down && !held) m_Pressed[raw.code] = true;
            if (!down && held) m_Released[raw.code] = true;
            held = down;
            // These three act on every down that arrives here, even if the key is already held, so
            // a script can repeat Backspace by injecting down again.
            if (down && raw.code == static_cast<int>(Key::Escape)) m_BackPressed = true;
            if (down && raw.code == static_cast<int>(Key::Backspace)) m_TextEdits.push_back({TextEdit::Kind::Backspace, {}});
            if (down && raw.code == static_cast<int>(Key::Enter)) m_TextEdits.push_back({TextEdit::Kind::Enter, {}});
            break;
        }
        case Raw::Kind::Back: m_BackPressed = true; break;
        case Raw::Kind::App: {
            const auto event = static_cast<AppEvent>(raw.code);
            // Keys, buttons and fingers held when the app left the screen are let go: their
            // releases never come, and a held gas pedal must not drive on.
            if (event == AppEvent::Background) {
                // Each held key also gets its release flag, so code waiting for the release sees
                // it. Gamepad buttons have no such flag and are simply cleared.
                for (int k = 0; k < static_cast<int>(Key::Count); ++k) {
                    if (m_Down[k]) m_Released[k] = true;
                    m_Down[k] = false;
                }
                std::fill(std::begin(m_PadDown), std::end(m_PadDown), false);
                std::fill(std::begin(m_PadAxis), std::end(m_PadAxis), 0.0f);
                // PointerAt edits the entries of m_Pointers, so the loop walks a copy. Each held
                // pointer gets a normal Up event at its last position.
                std::vector<PointerState> held = m_Pointers;
                for (const PointerState& p : held)
                    if (p.down) PointerAt(p.pointerId, p.position, -1);
            }
            // Posted after the held state is let go, so whoever handles the event finds no key or
            // button still down.
            if (Engine::Exists()) Engine::Current().PostAppEvent(event);
            break;
        }
        case Raw::Kind::Pointer: {
            int state = raw.state;
            // Scripts say only whether the pointer should be down; the step is worked out here,
            // after earlier queued entries took effect. Down, down, up on a lifted pointer becomes
            // 1, 0, -1: a Down, a Move and an Up. Up on a pointer that is already up becomes 0, a
            // hover move.
            if (state == kWantDown || state == kWantUp) {
                const auto it = std::find_if(m_Pointers.begin(), m_Pointers.end(),
                                             [&](const PointerState& p) { return p.pointerId == raw.code; });
                const bool isDown = it != m_Pointers.end() && it->down;
                state = state == kWantDown ? (isDown ? 0 : 1) : (isDown ? -1 : 0);
            }
            PointerAt(raw.code, raw.position, state);
            break;
        }
        case Raw::Kind::Text:
            m_TextTyped += raw.text;
            m_TextEdits.push_back({TextEdit::Kind::Insert, raw.text});
            break;
        case Raw::Kind::PadButton: {
            const bool down = raw.state != 0;
            // Both tests need the old held state, so m_PadDown is written last. B counts as back
            // only on the edge, so holding it does not go back every time a down arrives.
            if (down && !m_PadDown[raw.code]) m_PadPressed[raw.code] = true;
            if (down && !m_PadDown[raw.code] && raw.code == static_cast<int>(GamepadButton::B)) m_BackPressed = true;
            m_PadDown[raw.code] = down;
            break;
        }
        case Raw::Kind::PadAxis: {
            // A trigger has no negative side, so -0.2 is stored as 0; a stick keeps its sign.
            float v = raw.value;
            if (raw.code == static_cast<int>(GamepadAxis::LeftTrigger) || raw.code == static_cast<int>(GamepadAxis::RightTrigger))
                v = std::max(0.0f, v);
            m_PadAxis[raw.code] = v;
            break;
        }
    }
}

// Brings a pointer to a new position and state, and records an event only for a real change. A new
// entry starts as not down, so that a landing finger passes the change test below and yields its
// Down event.
void InputSystem::PointerAt(int pointerId, Vec2 px, int downState) {
    auto it = std::find_if(m_Pointers.begin(), m_Pointers.end(), [&](const PointerState& p) { return p.pointerId == pointerId; });
    if (it == m_Pointers.end()) {
        if (downState != 1 && pointerId != 0) return;  // a finger we never saw land
        m_Pointers.push_back({pointerId, px, false});
        it = m_Pointers.end() - 1;
    }
    m_LastPointer = px;
    if (downState == 0) {
        // Many motion events arrive per frame; only the latest position matters.
        if (!m_PointerEvents.empty() && m_PointerEvents.back().pointerId == pointerId &&
            m_PointerEvents.back().kind == PointerEvent::Kind::Move) {
            // Only the very last event is merged, which keeps the order between pointers and
            // around presses. Moves to x = 10, 20 and 30 in a row leave one Move at 30, but a Down
            // between them keeps the moves apart.
            m_PointerEvents.back().position = px;
        } else {
            m_PointerEvents.push_back({PointerEvent::Kind::Move, pointerId, px});
        }
        it->position = px;
        return;
    }
    const bool down = downState > 0;
    // A repeated down or up only updates the position, so Down and Up events of one pointer
    // alternate.
    if (it->down == down) {
        it->position = px;
        return;
    }
    it->down = down;
    it->position = px;
    m_PointerEvents.push_back({down ? PointerEvent::Kind::Down : PointerEvent::Kind::Up, pointerId, px});
}

// Gives a finger the lowest free id from 1 up. Ids still in m_Pointers count as taken: with
// fingers 1 and 2 down, one landing in the same step in which 1 lifts gets 3, while one landing a
// step later gets 1. This keeps two touches from sharing an id within a frame.
int InputSystem::FingerPointer(std::int64_t fingerId, bool create) {
    for (const auto& [finger, id] : m_Fingers)
        if (finger == fingerId) return id;
    if (!create) return -1;
    int id = 1;
    while (std::any_of(m_Fingers.begin(), m_Fingers.end(), [&](const auto& f) { return f.second == id; }) ||
           std::any_of(m_Pointers.begin(), m_Pointers.end(), [&](const PointerState& p) { return p.pointerId == id; }))
        ++id;
    m_Fingers.emplace_back(fingerId, id);
    return id;
}

bool InputSystem::IsKeyDown(Key key) const { return m_Down[static_cast<int>(key)]; }
bool InputSystem::WasKeyPressed(Key key) const { return m_Pressed[static_cast<int>(key)]; }
bool InputSystem::WasKeyReleased(Key key) const { return m_Released[static_cast<int>(key)]; }

// A finger that lifted in an earlier step is no longer in the list, so its id falls back to the
// pointer that moved last. Before any pointer input that is (0, 0).
Vec2 InputSystem::PointerPosition(int pointerId) const {
    if (pointerId < 0) return m_LastPointer;
    for (const PointerState& p : m_Pointers)
        if (p.pointerId == pointerId) return p.position;
    return m_LastPointer;
}

bool InputSystem::IsGamepadButtonDown(GamepadButton b) const { return m_PadDown[static_cast<int>(b)]; }
bool InputSystem::WasGamepadButtonPressed(GamepadButton b) const { return m_PadPressed[static_cast<int>(b)]; }
float InputSystem::GamepadAxisValue(GamepadAxis a) const { return m_PadAxis[static_cast<int>(a)]; }
int InputSystem::GamepadCount() const { return static_cast<int>(m_Gamepads.size()); }

// A scripted-only system leaves the platform's text entry alone; InjectText fills the same text
// state without it.
void InputSystem::BeginTextInput() {
    if (m_Def.pollSdl && !Platform::VideoStarting()) SDL_StartTextInput();
}

void InputSystem::EndTextInput() {
    if (m_Def.pollSdl && !Platform::VideoStarting()) SDL_StopTextInput();
}

// An empty size is ignored and the last good one kept, so finger positions and the scale for
// scripted pointers never collapse to zero.
void InputSystem::SetScreenSize(int widthPx, int heightPx) {
    if (widthPx <= 0 || heightPx <= 0) return;
    m_ScreenWidth = widthPx;
    m_ScreenHeight = heightPx;
}

// Nothing changes until the next OnInput applies the queue, so reading the key right after
// injecting still gives the old state.
void InputSystem::InjectKey(Key key, bool down) { m_Queue.push_back({Raw::Kind::Key, static_cast<int>(key), down ? 1 : 0}); }
void InputSystem::InjectBack() { m_Queue.push_back({Raw::Kind::Back}); }

void InputSystem::InjectAppEvent(AppEvent event) {
    Raw raw;
    raw.kind = Raw::Kind::App;
    raw.code = static_cast<int>(event);
    m_Queue.push_back(std::move(raw));
}

// The smaller ratio is used, with no offset: 1920x1080 gives 1.5, so (100, 200) becomes (150,
// 300), while 1600x720 gives min(1.25, 1) = 1. The screen size is read now, not when the entry is
// applied.
void InputSystem::InjectPointer(int pointerId, Vec2 referencePos, bool down) {
    const float scale = std::min(m_ScreenWidth / kReferenceWidth, m_ScreenHeight / kReferenceHeight);
    InjectPointerPx(pointerId, referencePos * scale, down);
}

void InputSystem::InjectPointerPx(int pointerId, Vec2 screenPx, bool down) {
    Raw raw{Raw::Kind::Pointer, pointerId, down ? kWantDown : kWantUp};
    raw.position = screenPx;
    m_Queue.push_back(raw);
}

// Copies the text, because the queue outlives the caller's view.
void InputSystem::InjectText(std::string_view utf8) {
    Raw raw{Raw::Kind::Text};
    raw.text = std::string(utf8);
    m_Queue.push_back(raw);
}

void InputSystem::InjectGamepadButton(GamepadButton b, bool down) {
    m_Queue.push_back({Raw::Kind::PadButton, static_cast<int>(b), down ? 1 : 0});
}

// The value holds across frames until another one replaces it, the app goes to the background or
// the last pad is removed; a script must send 0 to let go of a trigger.
void InputSystem::InjectGamepadAxis(GamepadAxis a, float value) {
    Raw raw{Raw::Kind::PadAxis, static_cast<int>(a)};
    raw.value = value;
    m_Queue.push_back(raw);
}

namespace Input {
// The null test comes first in each of these, so game rules can call them with no input system and
// read false, 0 or (0, 0).
bool IsKeyDown(Key key) { return g_Current && g_Current->IsKeyDown(key); }
bool WasKeyPressed(Key key) { return g_Current && g_Current->WasKeyPressed(key); }
bool WasKeyReleased(Key key) { return g_Current && g_Current->WasKeyReleased(key); }
bool BackPressed() { return g_Current && g_Current->BackPressed(); }
Vec2 PointerPosition(int pointerId) { return g_Current ? g_Current->PointerPosition(pointerId) : Vec2{}; }
bool IsGamepadButtonDown(GamepadButton b) { return g_Current && g_Current->IsGamepadButtonDown(b); }
bool WasGamepadButtonPressed(GamepadButton b) { return g_Current && g_Current->WasGamepadButtonPressed(b); }
float GamepadAxisValue(GamepadAxis a) { return g_Current ? g_Current->GamepadAxisValue(a) : 0.0f; }
}  // namespace Input

}  // namespace eng
