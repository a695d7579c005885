#include "scenes/RaceReplayScreens.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiFactory.h"
#include "race/RaceGhost.h"
#include "race/RaceRecorder.h"
#include "race/RaceReplays.h"
#include "scenes/RaceHud.h"
#include "scenes/RaceSession.h"
#include "scenes/SceneCommon.h"
#include "scenes/VehicleTemplates.h"
#include "state/Catalogue.h"
#include "state/Formatting.h"
#include "state/GameController.h"

namespace {

constexpr int kFastFrames = 4;
SpectatorBar* g_Bar = nullptr;

eng::RectTransform& Rt(eng::GameObject& o) { return eng::RectTransform::Of(o); }

}  // namespace

void AttachGhost(const RaceHud& hud) {
    const int map = Catalogue::IndexOr0(GameController::GetMapIdx(), Catalogue::kPlayableMaps);
    const RaceReplays::Ghost ghost = RaceReplays::LoadGhost(map, GameController::MapDistance());
    if (!ghost.problem.empty()) eng::Log::Error("ghost: " + ghost.problem + "; racing without it");
    if (!ghost.run) return;
    eng::GameObject& o = eng::CreateObject("Ghost");
    auto& car = o.AddComponent<RaceGhost>();
    car.run = ghost.run->ghost;
    car.runTime = ghost.run->playerTime;
    car.distance = ghost.run->distance;
    const VehicleArt& art = VehicleArtOf(ghost.run->vehicle);
    const std::string folder = GameController::FOLDER_VEHICLES_BODY + Catalogue::VehicleTemplateName(ghost.run->vehicle);
    car.look.body = eng::Sprites::Load(folder + "_Body");
    car.look.wheel = eng::Sprites::Load(folder + "_Wheel");
    car.look.bodySize = art.bodySize;
    car.look.backWheel = art.backWheel;
    car.look.frontWheel = art.frontWheel;
    car.look.backRadius = art.backRadius;
    car.look.frontRadius = art.frontRadius;
    // Over the ground and the pickups, under every racer.
    car.sortingLayer = "Track";
    car.orderInLayer = 1000;
    car.gapPanel = hud.ghostGapPanel;
    car.gapLabel = hud.ghostGap;
}

std::string ResultExtras::BestBeatenText(float bestBefore, float playerTime) {
    if (playerTime <= 0.0f) return {};
    if (bestBefore <= 0.0f) return "First run here: your ghost is set";
    if (playerTime < bestBefore) return "Best beaten by " + FormatRaceTime(bestBefore - playerTime) + "!";
    return {};
}

void ResultExtras::OnEnable() {
    float bestBefore = 0.0f;
    if (const RaceRecorder* recorder = RaceRecorder::Current()) bestBefore = recorder->recording.bestBefore;
    else if (const RaceReplayer* replayer = RaceReplayer::Current()) bestBefore = replayer->recording.bestBefore;
    const bool recorded = RaceRecorder::Current() || RaceReplayer::Current();
    if (eng::Label* label = bestBeaten.Get())
        label->text = recorded ? BestBeatenText(bestBefore, GameController::PlayerTime()) : std::string();
    if (eng::Button* button = watch.Get())
        button->gameObject().SetActive(!GameController::IsMultiplayer() && RaceReplays::LastRace());
}

void WatchLastRace() {
    const RaceRecording* last = RaceReplays::LastRace();
    if (!last) return;
    RaceReplays::BeginWatch(last->map, last->distance);
    PrepareReplayState(*last);
    RaceReplays::Queue(*last, /*spectator=*/true);
    GameController::ReloadScene();
}

void SpectatorBar::TogglePause() { RaceReplayer::Speed(RaceReplayer::FramesPerTick() == 0 ? 1 : 0); }
void SpectatorBar::FastForward() { RaceReplayer::Speed(RaceReplayer::FramesPerTick() == kFastFrames ? 1 : kFastFrames); }
void SpectatorBar::Leave() {
    RaceReplayer::Speed(1);
    if (GameController* controller = GameController::Instance()) controller->LoadMainScene();
}

void SpectatorBar::OnCreate() { g_Bar = this; }

void SpectatorBar::PausedTick() {
    if (g_Bar) g_Bar->Keys();
}

void SpectatorBar::Keys() {
    // P or Space pauses and resumes, S changes the speed: the race's own keys are the recording's.
    if (eng::Input::WasKeyPressed(eng::Key::Space) || eng::Input::WasKeyPressed(eng::Key::P)) TogglePause();
    if (eng::Input::WasKeyPressed(eng::Key::S)) FastForward();
    Show();
}

void SpectatorBar::Show() {
    const int speed = RaceReplayer::FramesPerTick();
    if (eng::Label* label = speedText.Get())
        label->text = speed == 0 ? "REPLAY  paused" : speed == 1 ? "REPLAY  1x" : "REPLAY  " + std::to_string(speed) + "x";
    if (eng::Image* icon = pauseIcon.Get())
        icon->sprite = eng::Sprites::Load(speed == 0 ? "Sprites/UI/IconPlay" : "Sprites/UI/IconPause");
}

void SpectatorBar::OnUpdate() { Keys(); }

void SpectatorBar::OnDestroy() {
    if (g_Bar == this) g_Bar = nullptr;
    RaceReplayer::Speed(1);
    RaceReplays::EndWatch();
}

void BuildSpectatorBar(const RaceHud& hud) {
    eng::GameObject* canvas = hud.canvas.Get();
    if (!canvas) return;
    eng::Image& bar = eng::CreateImage(*canvas, "PanelSpectator", nullptr);
    bar.color = eng::Color::Hex(0x1d1830, 0.72f);
    bar.raycastTarget = false;
    // Above the speedometer, between the pedals: the race's controls are the recording's now.
    Rt(bar.gameObject()).Place({0.5f, 0.0f}, {0.0f, 232.0f}, {430.0f, 76.0f}, {0.5f, 0.0f});
    auto& spectator = bar.gameObject().AddComponent<SpectatorBar>();
    eng::Label& text = eng::CreateLabel(bar.gameObject(), "Text Speed", "REPLAY  1x", 28.0f, eng::Color::White());
    text.bold = true;
    text.alignment = eng::HAlign::Left;
    Rt(text.gameObject()).Stretch(20.0f, 0.0f, 190.0f, 0.0f);
    spectator.speedText = &text;
    eng::Ref<SpectatorBar> ref(&spectator);
    const auto icon = [&](const char* name, const char* glyph, float x) -> eng::Button& {
        eng::Button& b = scenes::CreateIconButton(bar.gameObject(), name, glyph);
        Rt(b.gameObject()).Place({1.0f, 0.5f}, {x, 0.0f}, {60.0f, 60.0f}, {1.0f, 0.5f});
        return b;
    };
    eng::Button& pause = icon("ButtonPause", "IconPause", -134.0f);
    pause.onClick.AddListener([ref] {
        if (SpectatorBar* s = ref.Get()) s->TogglePause();
    });
    if (eng::GameObject* glyph = pause.gameObject().Find("Icon")) spectator.pauseIcon = glyph->GetComponent<eng::Image>();
    eng::Button& fast = icon("ButtonFast", "IconNext", -70.0f);
    fast.onClick.AddListener([ref] {
        if (SpectatorBar* s = ref.Get()) s->FastForward();
    });
    eng::Button& leave = icon("ButtonLeave", "IconClose", -6.0f);
    leave.onClick.AddListener([ref] {
        if (SpectatorBar* s = ref.Get()) s->Leave();
    });
}
