#pragma once
// What the player sees of recordings in a track scene: the ghost of the best run with the gap to
// it, the result card's best-beaten line and "Watch", and the spectator's bar of a watched race
// (pause, normal speed, fast-forward, leave).

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"

struct RaceHud;
struct RaceRecording;

// Puts the ghost of the best run on this track and distance in the scene, when there is one and
// the setting shows it. A ghost file that will not do is named in one log line; the race runs
// without it.
void AttachGhost(const RaceHud& hud);

// The result card's extras, filled when the card is shown: by how much the best was beaten, and
// the Watch control (only when there is a race to watch).
class ResultExtras : public eng::Component {
public:
    eng::Ref<eng::Label> bestBeaten;
    eng::Ref<eng::Button> watch;
    eng::ObjectRef rewardOffer;

    static std::string BestBeatenText(float bestBefore, float playerTime);

protected:
    void OnEnable() override;
};

// Replays the last race in this scene with the spectator's bar; the save is left as it was.
void WatchLastRace();

// The spectator's bar: the race's speed and a way out. P or Space pauses, S runs 4x or 1x.
class SpectatorBar : public eng::Component {
public:
    eng::Ref<eng::Label> speedText;
    eng::Ref<eng::Image> pauseIcon;

    void TogglePause();
    void FastForward();
    void Leave();

    // While the race is paused no frame runs: the loop calls this after its input step instead.
    static void PausedTick();

protected:
    void OnCreate() override;
    void OnUpdate() override;
    void OnDestroy() override;

private:
    void Keys();
    void Show();
};

// Builds the spectator's bar on the HUD's canvas (a watched race).
void BuildSpectatorBar(const RaceHud& hud);
