/*
 * Reads a test script into a list of actions and plays them as injected input, spread over frames.
 * Parse checks the whole script first and gives back either every action or one error, so the
 * player never starts on half a script and may rely on checked key names and durations.
 * Player::OnInput then drives Step on the current action until it reports that it is done; m_Phase
 * and m_StartedAt carry an action across frames. Fail records the error, stops the list and asks
 * the engine to quit.
 */
#include "scenes/PlayScript.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "engine/core/Time.h"
#include "engine/platform/Files.h"
#include "engine/input/Input.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Label.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiSystem.h"
#include "scenes/LaunchOptions.h"

namespace play {
namespace {

// What a message may quote of a script: a binary file's bytes are shown as \xNN, and a line with
// no end is cut short.
std::string Printable(std::string_view text) {
    constexpr std::size_t kMaxShown = 160;
    std::string out;
    for (const char c : text) {
        // Tested before each character, so the result can run a little over: at 159 a \xNN still
        // fits in and makes 163, then the dots follow.
        if (out.size() >= kMaxShown) {
            out += "...";
            break;
        }
        // char may be signed; without the cast byte E9 would be negative, miss the range test as
        // intended and print as ffffffe9 instead of e9.
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7f) {
            out += c;
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", byte);
            out += hex;
        }
    }
    return out;
}

// code holds an eng::Key or an eng::GamepadButton as a plain int; pad tells which of the two to
// cast it back to.
struct KeyName {
    std::string_view name;
    bool pad;
    int code;
};

// Both IsKeyName and PressKey search this table, so a new row is accepted and playable at once.
// Names match by exact case.
constexpr KeyName kKeys[] = {
    {"Left", false, static_cast<int>(eng::Key::Left)},       {"Right", false, static_cast<int>(eng::Key::Right)},
    {"Up", false, static_cast<int>(eng::Key::Up)},           {"Down", false, static_cast<int>(eng::Key::Down)},
    {"Enter", false, static_cast<int>(eng::Key::Enter)},     {"Escape", false, static_cast<int>(eng::Key::Escape)},
    {"Space", false, static_cast<int>(eng::Key::Space)},     {"Tab", false, static_cast<int>(eng::Key::Tab)},
    {"Backspace", false, static_cast<int>(eng::Key::Backspace)}, {"A", false, static_cast<int>(eng::Key::A)},
    {"D", false, static_cast<int>(eng::Key::D)},             {"W", false, static_cast<int>(eng::Key::W)},
    {"S", false, static_cast<int>(eng::Key::S)},             {"P", false, static_cast<int>(eng::Key::P)},
    {"R", false, static_cast<int>(eng::Key::R)},             {"M", false, static_cast<int>(eng::Key::M)},
    {"PadA", true, static_cast<int>(eng::GamepadButton::A)}, {"PadB", true, static_cast<int>(eng::GamepadButton::B)},
    {"PadX", true, static_cast<int>(eng::GamepadButton::X)}, {"PadY", true, static_cast<int>(eng::GamepadButton::Y)},
    {"PadStart", true, static_cast<int>(eng::GamepadButton::Start)},
    {"PadUp", true, static_cast<int>(eng::GamepadButton::DpadUp)},
    {"PadDown", true, static_cast<int>(eng::GamepadButton::DpadDown)},
    {"PadLeft", true, static_cast<int>(eng::GamepadButton::DpadLeft)},
    {"PadRight", true, static_cast<int>(eng::GamepadButton::DpadRight)},
};

// "Back" is the phone's back key; F1..F12 follow the table.
bool IsKeyName(std::string_view name) {
    if (name == "Back") return true;
    for (const KeyName& k : kKeys)
        if (k.name == name) return true;
    // The number has to fill the rest of the name: "F12" passes, while "F", "F0", "F13" and "F1x"
    // do not.
    if (name.size() >= 2 && name[0] == 'F') {
        int n = 0;
        const auto [end, ec] = std::from_chars(name.data() + 1, name.data() + name.size(), n);
        return ec == std::errc{} && end == name.data() + name.size() && n >= 1 && n <= 12;
    }
    return false;
}

// Expects a name that IsKeyName has accepted. What is neither "Back" nor in the table is taken for
// a function key, and std::stoi would throw on one without digits.
void PressKey(eng::InputSystem& input, std::string_view name, bool down) {
    // The back key is a single event with no release, so the call with down = false does nothing.
    if (name == "Back") {
        if (down) input.InjectBack();
        return;
    }
    for (const KeyName& k : kKeys) {
        if (k.name != name) continue;
        if (k.pad)
            input.InjectGamepadButton(static_cast<eng::GamepadButton>(k.code), down);
        else
            input.InjectKey(static_cast<eng::Key>(k.code), down);
        return;
    }
    // "F5" gives 5 and so F1 + 4, which needs F1 to F12 to follow one another in eng::Key.
    const int n = std::stoi(std::string(name.substr(1)));
    input.InjectKey(static_cast<eng::Key>(static_cast<int>(eng::Key::F1) + n - 1), down);
}

// Words split by blanks; a word in double quotes may hold blanks ("Text Option Enemy").
std::vector<std::string_view> Words(std::string_view line) {
    // The words are views into line, not copies. They are valid only as long as its text is, and
    // Parse uses their position in the line to find where an expected text begins.
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        if (i >= line.size()) break;
        if (line[i] == '"') {
            const std::size_t close = line.find('"', i + 1);
            // A quote that is never closed takes the rest of the line; i then lands past the end
            // and the loop stops. Two quotes side by side give an empty word.
            const std::size_t end = close == std::string_view::npos ? line.size() : close;
            words.push_back(line.substr(i + 1, end - i - 1));
            i = end + 1;
            continue;
        }
        // A quote counts only at the start of a word; inside one, as in a"b, it is an ordinary
        // character.
        const std::size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
        words.push_back(line.substr(start, i - start));
    }
    return words;
}

// The whole text must be a finite number, so "3s", "inf" and "nan" are refused. On failure out
// keeps its value, which is how callers keep their defaults. The copy is there because strtod
// needs a terminated string.
bool Number(std::string_view text, double& out) {
    const std::string s(text);
    char* end = nullptr;
    const double v = std::strtod(s.c_str(), &end);
    if (s.empty() || *end != '\0' || !std::isfinite(v)) return false;
    out = v;
    return true;
}

// \n, \t, \\ and \xNN; anything else after a backslash is an error.
bool Unescape(std::string_view text, std::string& out, std::string& why) {
    // Text is appended to out as it is read, so after an error out holds the part before it;
    // callers go by why.
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out += text[i];
            continue;
        }
        if (i + 1 >= text.size()) {
            why = "a backslash ends the text";
            return false;
        }
        const char c = text[++i];
        if (c == 'n') out += '\n';
        else if (c == 't') out += '\t';
        else if (c == '\\') out += '\\';
        else if (c == 'x' && i + 2 < text.size()) {
            // i stands on the x and the two digits follow it: \x41 gives 65, the letter A. Both
            // must be used up, so \x4g is an error. With fewer than two characters left this
            // branch is not entered and the x is reported as an unknown escape.
            unsigned value = 0;
            const auto [end, ec] = std::from_chars(text.data() + i + 1, text.data() + i + 3, value, 16);
            if (ec != std::errc{} || end != text.data() + i + 3) {
                why = "\\x needs two hex digits";
                return false;
            }
            out += static_cast<char>(value);
            // Steps over the first digit and onto the second; the loop's own ++i then leaves it.
            i += 2;
        } else {
            why = std::string("unknown escape \\") + c;
            return false;
        }
    }
    return true;
}

// Lets a click on a button count when the graphic that was hit is one of its children, such as its
// label.
bool IsAncestorOrSelf(const eng::GameObject* ancestor, const eng::GameObject* o) {
    for (; o; o = o->Parent())
        if (o == ancestor) return true;
    return false;
}

// Built from the object up to its root, each parent put in front, giving a form like
// Canvas/Panel/Button.
std::string PathOf(const eng::GameObject* o) {
    std::string path;
    for (; o; o = o->Parent()) path = o->Name() + (path.empty() ? "" : "/" + path);
    return path;
}

}  // namespace

Parsed Parse(std::string_view script, std::string_view fileName) {
    Parsed parsed;
    int lineNo = 0;
    std::size_t pos = 0;
    // pos may equal the size, after a final newline or in an empty script; substr still allows
    // that and gives an empty line.
    while (pos <= script.size()) {
        const std::size_t end = std::min(script.find('\n', pos), script.size());
        std::string_view line = script.substr(pos, end - pos);
        pos = end + 1;
        // Blank lines and comments are counted too, so the number in an error is the one an editor
        // shows.
        ++lineNo;
        // Files with Windows line ends would otherwise carry the \r into their last word.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        const std::vector<std::string_view> w = Words(line);
        if (w.empty() || w[0].starts_with("#")) {
            if (end == script.size()) break;
            continue;
        }
        Action a;
        a.line = lineNo;
        std::string why;
        const std::string_view verb = w[0];
        // The limits include the verb itself: need(2, 2) means one argument. It must come first in
        // a condition, because its false result keeps w[1] from being read when the word is not
        // there.
        auto need = [&](std::size_t lo, std::size_t hi, const char* usage) {
            if (w.size() < lo || w.size() > hi) why = std::string("usage: ") + usage;
            return why.empty();
        };
        if (verb == "wait") {
            a.kind = Action::Kind::Wait;
            if (need(2, 2, "wait SECONDS") && (!Number(w[1], a.seconds) || a.seconds < 0))
                why = "'" + std::string(w[1]) + "' is not a number of seconds";
        } else if (verb == "waitfor") {
            a.kind = Action::Kind::WaitFor;
            // The time limit when the line names none.
            a.seconds = 120.0;
            if (need(2, 3, "waitfor PATH [SECONDS]")) {
                a.text = w[1];
                if (w.size() == 3 && (!Number(w[2], a.seconds) || a.seconds < 0))
                    why = "'" + std::string(w[2]) + "' is not a number of seconds";
            }
        } else if (verb == "click") {
            a.kind = Action::Kind::Click;
            if (need(2, 2, "click PATH")) a.text = w[1];
        } else if (verb == "key") {
            a.kind = Action::Kind::Key;
            if (need(2, 2, "key NAME")) {
                a.text = w[1];
                if (!IsKeyName(a.text)) why = "unknown key '" + a.text + "'";
            }
        } else if (verb == "hold" || verb == "release") {
            a.kind = verb == "hold" ? Action::Kind::Hold : Action::Kind::Release;
            if (need(2, 2, verb == "hold" ? "hold NAME" : "release NAME")) {
                a.text = w[1];
                // Back is a single event without a held state, so it can be neither held nor
                // released.
                if (!IsKeyName(a.text) || a.text == "Back") why = "unknown key '" + a.text + "' to hold";
            }
        } else if (verb == "type") {
            a.kind = Action::Kind::Type;
            // Takes the raw line instead of the words, so quotes and inner blanks are typed as
            // they stand. Just one character after the verb is skipped: with two blanks the second
            // is typed. The min covers a bare "type", which gives an empty text.
            const std::size_t at = line.find("type") + 4;
            std::string_view rest = line.substr(std::min(at + 1, line.size()));
            Unescape(rest, a.text, why);
        } else if (verb == "drag") {
            a.kind = Action::Kind::Drag;
            a.seconds = 0.3;
            if (need(5, 6, "drag X1 Y1 X2 Y2 [SECONDS]")) {
                // Word i goes to slot i - 1, the duration to the last one, which holds the default
                // if the line has none. The limit of six words in need keeps the index inside the
                // array.
                double v[5] = {0, 0, 0, 0, a.seconds};
                for (std::size_t i = 1; i < w.size() && why.empty(); ++i)
                    if (!Number(w[i], v[i - 1])) why = "'" + std::string(w[i]) + "' is not a number";
                a.from = {static_cast<float>(v[0]), static_cast<float>(v[1])};
                a.to = {static_cast<float>(v[2]), static_cast<float>(v[3])};
                a.seconds = v[4];
                // Step divides the elapsed time by this duration.
                if (why.empty() && a.seconds <= 0) why = "a drag takes some time";
            }
        } else if (verb == "screenshot") {
            a.kind = Action::Kind::Screenshot;
            if (need(2, 2, "screenshot PATH")) a.text = w[1];
        } else if (verb == "autodrive") {
            a.kind = Action::Kind::Autodrive;
            if (need(2, 2, "autodrive on|off")) {
                if (w[1] != "on" && w[1] != "off") why = "usage: autodrive on|off";
                a.on = w[1] == "on";
            }
        } else if (verb == "expect") {
            a.kind = Action::Kind::Expect;
            // There is no upper limit, as the expected text may have many words.
            if (w.size() < 3) {
                why = "usage: expect PATH TEXT";
            } else {
                a.text = w[1];
                // The expected text is the rest of the line after the path (and its closing quote).
                std::size_t at = static_cast<std::size_t>(w[1].data() - line.data()) + w[1].size();
                // For expect "A B" Hi the path starts at 8 and has 3 characters, so at is 11, the
                // closing quote. It moves to 12, the blank, and the text is read from 13: Hi.
                if (at < line.size() && line[at] == '"') ++at;
                Unescape(line.substr(std::min(at + 1, line.size())), a.expected, why);
            }
        } else if (verb == "hidden") {
            a.kind = Action::Kind::Hidden;
            if (need(2, 2, "hidden PATH")) a.text = w[1];
        } else if (verb == "quit") {
            a.kind = Action::Kind::Quit;
            need(1, 1, "quit");
        } else {
            why = "unknown action '" + std::string(verb) + "'";
        }
        // The first bad line ends the parse, and the actions read so far are dropped. The reason
        // may quote raw bytes of the script, hence Printable.
        if (!why.empty()) {
            parsed.error = std::string(fileName) + ":" + std::to_string(lineNo) + ": " + Printable(why);
            parsed.actions.clear();
            return parsed;
        }
        parsed.actions.push_back(std::move(a));
        if (end == script.size()) break;
    }
    return parsed;
}

// A file that cannot be read gives no actions and the reader's reason. The actions keep their own
// copies of names and texts, so bytes may go once Parse returns.
Parsed Load(const std::filesystem::path& file) {
    // A script is a few KB of text; /dev/zero, a FIFO or a folder is none.
    constexpr std::size_t kMaxScriptBytes = std::size_t{1} << 20;
    std::string bytes, why;
    if (!eng::Platform::ReadInputFile(file, bytes, &why, kMaxScriptBytes)) return {{}, why};
    return Parse(bytes, file.string());
}

Player::Player(std::vector<Action> actions, std::string fileName, Screenshot screenshot, bool quitAtEnd)
    : m_Actions(std::move(actions)), m_FileName(std::move(fileName)), m_Screenshot(std::move(screenshot)),
      m_QuitAtEnd(quitAtEnd) {}

// Moving m_Next to the end keeps OnInput from starting another action. The engine is asked to quit
// even if the player was not told to quit at the end.
void Player::Fail(const Action& a, const std::string& why) {
    m_Error = m_FileName + ":" + std::to_string(a.line) + ": " + why;
    m_Next = m_Actions.size();
    m_Phase = 0;
    if (eng::Engine::Exists()) eng::Engine::Current().RequestQuit();
}

// Meant to run once per frame. Actions that inject nothing can follow one another within a single
// call; after the others it returns.
void Player::OnInput() {
    while (m_Next < m_Actions.size() && m_Error.empty()) {
        const Action& a = m_Actions[m_Next];
        // Phase 0 means not yet begun, so the clock starts anew until Step sets another phase. An
        // action that measures time has to leave phase 0 on its first call.
        if (m_Phase == 0) m_StartedAt = eng::Time::UnscaledNow();
        if (!Step(a)) return;
        ++m_Next;
        m_Phase = 0;
        // Input lands in this frame; the next action waits for the frame after, when the scene
        // has answered it (a panel opened, a scene loaded).
        if (a.kind != Action::Kind::Wait && a.kind != Action::Kind::Autodrive && a.kind != Action::Kind::Expect &&
            a.kind != Action::Kind::Hidden)
            return;
    }
    // If the last action injected input, this is reached only on the next call, so the scene gets
    // its frame to answer before the quit. m_Next can be one past the size, when a failed action
    // still reported that it was done.
    if (m_Next >= m_Actions.size() && m_Error.empty() && m_QuitAtEnd && eng::Engine::Exists())
        eng::Engine::Current().RequestQuit();
}

// True means the action is finished, false that it wants another call next frame or has failed.
// Where there is no input system, input actions count as done.
bool Player::Step(const Action& a) {
    eng::InputSystem* input = eng::InputSystem::Current();
    const double elapsed = eng::Time::UnscaledNow() - m_StartedAt;
    switch (a.kind) {
        case Action::Kind::Wait:
            m_Phase = 1;
            // The small margin absorbs rounding in summed frame times: 0.2999999999 s counts as
            // 0.3 instead of costing another frame.
            return elapsed + 1e-6 >= a.seconds;
        case Action::Kind::WaitFor: {
            m_Phase = 1;
            const eng::GameObject* o = eng::FindObject(a.text);
            // Looked at before the time limit, so an object that appears in the very last frame
            // still counts.
            if (o && o->ActiveInHierarchy()) return true;
            if (elapsed > a.seconds) Fail(a, a.text + " was not shown within " + std::to_string(a.seconds) + " s");
            return false;
        }
        case Action::Kind::Click: {
            if (!input) return true;
            eng::Vec2& at = m_ClickAt;
            // Second frame of the click: the release goes to the stored point, without looking for
            // the element again, since the press may have moved or closed it.
            if (m_Phase == 1) {
                input->InjectPointerPx(0, at, false);
                return true;
            }
            eng::GameObject* o = eng::FindObject(a.text);
            if (!o || !o->ActiveInHierarchy()) {
                Fail(a, "click: " + a.text + (o ? " is not shown" : " does not exist"));
                return false;
            }
            auto* rt = o->GetComponent<eng::RectTransform>();
            eng::UiSystem* ui = eng::UiSystem::Current();
            if (!rt || !ui) {
                Fail(a, "click: " + a.text + " is not a user-interface element");
                return false;
            }
            ui->UpdateLayout();  // what the last frame changed (an opened panel) is where it is now
            at = rt->ScreenCenter();
            const eng::Graphic* hit = ui->Raycast(at);
            // The topmost graphic at the centre must be the element or lie inside it, so a click
            // fails as a player's would if a popup is in the way.
            if (!hit || !IsAncestorOrSelf(o, &hit->gameObject())) {
                Fail(a, "click: " + a.text + (hit ? " is covered by " + PathOf(&hit->gameObject()) : " takes no touch"));
                return false;
            }
            input->InjectPointerPx(0, at, true);
            m_Phase = 1;
            return false;
        }
        case Action::Kind::Key:
            if (!input) return true;
            // Pressed in the first frame and released in the next, so the key is seen as down for
            // a frame. Back needs only the first call.
            PressKey(*input, a.text, m_Phase == 0);
            if (m_Phase == 1 || a.text == "Back") return true;
            m_Phase = 1;
            return false;
        // A held key stays down over the following actions until a later release, or a key action
        // of the same name, lets it go.
        case Action::Kind::Hold:
        case Action::Kind::Release:
            if (input) PressKey(*input, a.text, a.kind == Action::Kind::Hold);
            return true;
        case Action::Kind::Type:
            if (input) input->InjectText(a.text);
            return true;
        case Action::Kind::Drag: {
            if (!input) return true;
            if (m_Phase == 0) {
                input->InjectPointer(0, a.from, true);
                m_Phase = 1;
                return false;
            }
            // The position follows the time passed, not the number of frames: 0.1 s into a 0.3 s
            // drag from x = 100 to 400, t is 1/3 and x is 200. Capped at 1, the last move lands
            // exactly on the target before the release in the same frame.
            const double t = std::min(1.0, elapsed / a.seconds);
            const eng::Vec2 p = a.from + (a.to - a.from) * static_cast<float>(t);
            input->InjectPointer(0, p, true);
            if (t < 1.0) return false;
            input->InjectPointer(0, a.to, false);
            return true;
        }
        case Action::Kind::Screenshot:
            // Without a screenshot function the action does nothing and succeeds. The function
            // answers with an error text, empty on success.
            if (m_Screenshot)
                if (std::string why = m_Screenshot(a.text); !why.empty()) Fail(a, "screenshot: " + why);
            return true;
        case Action::Kind::Autodrive:
            if (a.on)
                LaunchOptions::Set("autodrive", "");
            else
                LaunchOptions::Remove("autodrive");
            return true;
        case Action::Kind::Expect: {
            // Looks once and does not wait; a label that takes time to appear needs a waitfor
            // before it.
            const eng::GameObject* o = eng::FindObject(a.text);
            const auto* label = o ? o->GetComponent<eng::Label>() : nullptr;
            if (!label || !o->ActiveInHierarchy()) {
                Fail(a, "expect: " + a.text + (label ? " is not shown" : " is not a shown label"));
                return false;
            }
            // Part of the text is enough: "Lap" is found in "Lap 2/3".
            if (label->text.find(a.expected) == std::string::npos) {
                Fail(a, "expect: " + a.text + " shows '" + label->text + "', not '" + a.expected + "'");
                return false;
            }
            return true;
        }
        case Action::Kind::Hidden: {
            const eng::GameObject* o = eng::FindObject(a.text);
            // A path that matches no object fails as well, so a misspelt name cannot pass for a
            // hidden element.
            if (!o || o->ActiveInHierarchy()) {
                Fail(a, "hidden: " + a.text + (o ? " is shown" : " does not exist"));
                return false;
            }
            return true;
        }
        case Action::Kind::Quit:
            if (eng::Engine::Exists()) eng::Engine::Current().RequestQuit();
            return true;
    }
    return true;
}

}  // namespace play
