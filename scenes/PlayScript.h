#pragma once
// --play FILE: a script of timed input played on the real scenes, headless or in a window, so
// that tests and a person can replay a whole menu path. One action a line; blank lines and lines
// starting with "#" are skipped:
//
//   wait SECONDS            let this much unscaled time pass
//   waitfor PATH [SECONDS]  wait until the object at PATH is shown (default limit 120 s)
//   click PATH              press and release the middle of the control at PATH, e.g.
//                           Canvas/PanelMain/ButtonStart; it must be shown and not covered
//   key NAME                press and release a key: Left Right Up Down Enter Escape Back Space
//                           Tab Backspace A D W S P R M F1..F12, or a gamepad button PadA PadB
//                           PadX PadY PadStart PadUp PadDown PadLeft PadRight
//   hold NAME               press a key (as above) and keep it down ...
//   release NAME            ... until this line lets it go (gas through a race)
//   type TEXT               type the rest of the line (\n, \t, \\ and \xNN stand for bytes)
//   drag X1 Y1 X2 Y2 [SECONDS]  a pointer drag in the 1280x720 reference frame (y down)
//   screenshot PATH         save the frame shown now as a PNG
//   autodrive on|off        the driving aid for the races that start from now on
//   expect PATH TEXT        the label at PATH is shown and its text contains TEXT
//   hidden PATH             the object at PATH exists and is not shown now
//   quit                    end the run (exit code 0)
//
// Paths are object paths from a root object, as GameObject::Find takes them; a path with blanks
// goes in double quotes ("HUD/PanelOption/Card/Text Option Enemy"). Each action starts
// when the one before it has finished. A headless run ends after the last action; a window stays
// open for the player. An action that cannot be done (no such control, covered, a wait that runs
// out) stops the run with a message naming the file and line.

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Math.h"

namespace play {

struct Action {
    enum class Kind { Wait, WaitFor, Click, Key, Hold, Release, Type, Drag, Screenshot, Autodrive, Expect, Hidden, Quit };
    Kind kind = Kind::Wait;
    int line = 0;
    double seconds = 0.0;
    std::string text;  // path, key name or typed bytes
    std::string expected;  // expect: the text the label must contain
    eng::Vec2 from, to;
    bool on = false;
};

struct Parsed {
    std::vector<Action> actions;
    std::string error;  // "FILE:LINE: why", empty when the script is good
};

Parsed Parse(std::string_view script, std::string_view fileName);
Parsed Load(const std::filesystem::path& file);

// Plays the actions; add it to the engine before the InputSystem so that what it injects is read
// in the same frame.
class Player : public eng::EngineSystem {
public:
    using Screenshot = std::function<std::string(const std::string& path)>;  // returns an error
    Player(std::vector<Action> actions, std::string fileName, Screenshot screenshot, bool quitAtEnd);

    void OnInput() override;

    bool IsFinished() const { return m_Next >= m_Actions.size() && m_Phase == 0; }
    // Empty while all went well; else "FILE:LINE: why".
    const std::string& Error() const { return m_Error; }

private:
    bool Step(const Action& a);  // true when the action is done
    void Fail(const Action& a, const std::string& why);

    std::vector<Action> m_Actions;
    std::string m_FileName;
    Screenshot m_Screenshot;
    bool m_QuitAtEnd;
    std::size_t m_Next = 0;
    int m_Phase = 0;          // progress within the current action
    double m_StartedAt = 0.0; // unscaled time the current action began
    eng::Vec2 m_ClickAt;      // screen pixels of the click under way
    std::string m_Error;
};

}  // namespace play
