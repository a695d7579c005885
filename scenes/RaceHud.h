#pragma once
// The screen side of a track scene, laid out in the 1280x720 reference frame with a 40-unit safe
// margin: the HUD (coins, clock, distance bar, fuel gauge and pause along the top; brake bottom
// left, gas bottom right, speedometer between them; turbo and backup fuel by the gas pedal), and
// the panels over it (countdown, low fuel, out of fuel with the fuel service, rank panel, the
// finish banner, the result panel and the options panel).
//
// BuildRaceHud wires the race components to the controls it makes: UIController on the canvas,
// Speedometer, Fuelmeter, FuelBackup, TurboSpeed, FuelService, FinishController, OptionScript and
// MyCoinController; the rank panel, its row container and the result panel go to the race
// manager given.

#include "engine/core/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Label.h"
#include "engine/ui/Toggle.h"

class GameManagerOffline;
class UIController;

struct RaceHud {
    eng::ObjectRef canvas;
    eng::Ref<UIController> ui;
    eng::Ref<eng::Button> gas;
    eng::Ref<eng::Button> brake;
    eng::Ref<eng::Button> turbo;
    eng::Ref<eng::Button> backupFuel;
    eng::Ref<eng::Button> fuelService;
    eng::Ref<eng::Button> rankToggle;
    eng::Ref<eng::Button> pause;
    eng::ObjectRef countdownPanel;
    eng::ObjectRef fuelEmptyPanel;
    eng::ObjectRef fuelLowPanel;
    eng::ObjectRef rankPanel;
    eng::ObjectRef finishBanner;   // "FINISH!", opened by the goal at the line
    eng::ObjectRef resultPanel;    // opened by the race manager 6 s after the player's finish
    eng::ObjectRef optionPanel;
    // The ghost: the gap to it under the distance bar, and its switch in the options panel.
    eng::ObjectRef ghostGapPanel;
    eng::Ref<eng::Label> ghostGap;
    eng::Ref<eng::Toggle> ghostSwitch;
    // The result card: by how much the best was beaten, and "Watch" (the race just driven again).
    eng::Ref<eng::Label> bestBeaten;
    eng::Ref<eng::Button> watch;
};

// Builds the canvas in the active scene. manager may be null (the rank control then does nothing).
RaceHud BuildRaceHud(GameManagerOffline* manager);
