#pragma once
// UIController: the race HUD of a track scene. Its first-frame step resets the race state and
// runs the start countdown "2", "1", "START" (a multiplayer race first waits for the race to be
// synchronised); at its end the race starts and the race clock runs on scene time until every
// racer is through. It shows time, coins, speed and the distance slider, and turns the on-screen
// pedals into the game state's gas and brake flags, which the local player's vehicle reads.
//
// The Escape or back key opens and closes optionPanel (the options panel pauses a single-player
// race while it is shown, see OptionScript).
//
// Scene content, set by the scene builder (every field may be left empty; it is then skipped):
//   textCoin, textTime                 labels along the top: stored coin total, race clock
//   speedometer                        the object carrying the Speedometer
//   textDistanceHalf, textDistanceFull the two scale marks of the distance slider
//   sliderDistance                     progress 0..1 (non-interactable)
//   countdownPanel, textCountdown      shown during the countdown
//   transformGas, transformBrake       the pedal pictures, tipped while held
//   optionPanel                        the options panel (inactive at start)
// Bind the gas control's onPress/onRelease to Button_Gas_KeyDown/Up, the brake's to
// Button_Brake_KeyDown/Up, and the options button's onClick to Button_Option_Click.

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Routine.h"
#include "engine/ui/Label.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"

class GameController;

class UIController : public eng::Component {
public:
    eng::Ref<eng::Label> textCoin;
    eng::Ref<eng::Label> textTime;
    eng::ObjectRef speedometer;
    eng::Ref<eng::Label> textDistanceHalf;
    eng::Ref<eng::Label> textDistanceFull;
    eng::Ref<eng::Slider> sliderDistance;
    eng::ObjectRef countdownPanel;
    eng::Ref<eng::Label> textCountdown;
    eng::Ref<eng::RectTransform> transformGas;
    eng::Ref<eng::RectTransform> transformBrake;
    eng::ObjectRef optionPanel;

    // How far a held pedal picture is tipped about its horizontal axis.
    static constexpr float kPedalPressedTiltDeg = 50.0f;

    // What a race start resets: clock, rank, counters and the race flags; the scale marks.
    void ResetVars();

    void Button_Gas_KeyDown();
    void Button_Gas_KeyUp();
    void Button_Brake_KeyDown();
    void Button_Brake_KeyUp();
    // Opens the options panel, or closes it again (resuming the race) when it is open.
    void Button_Option_Click();

    // The clock's two shown fields: whole seconds, and the fraction of a second times 60.
    int Minute() const { return iMinute; }
    int Second() const { return iSecond; }
    float RaceClock() const { return fTime; }

protected:
    void OnStart() override;
    void OnUpdate() override;
    void OnFixedUpdate() override;

private:
    eng::Routine StartCountdown(int p_countdown);

    GameController* gameController = nullptr;
    float fTime = 0.0f;
    float countdownTime = 0.0f;
    int iMinute = 0;
    int iSecond = 0;
};
