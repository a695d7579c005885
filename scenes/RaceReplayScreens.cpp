/*
 * Brings stored races back into a track scene: as a ghost to race against, as extra lines on the
 * result card and as a watched replay. AttachGhost turns the best run into a car object, and
 * ResultExtras reads whichever recorder or replayer is current when the card opens. WatchLastRace
 * queues a recording and reloads the scene, where BuildSpectatorBar puts up the bar. The bar keeps
 * no speed of its own: buttons and keys set the replayer's frames per tick, with 0 for paused, and
 * Show reads it back.
 */
#include "scenes/RaceReplayScreens.h"

#include <filesystem>
#include <regex>

#include "engine/core/Engine.h"
#include "engine/platform/Files.h"
#include "engine/resources/Resources.h"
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

// Frames per tick while fast-forwarding; Show prints the number as it is, "REPLAY 4x".
constexpr int kFastFrames = 4;
// The bar that the static PausedTick reaches. Not owned: OnCreate sets it and OnDestroy clears it.
SpectatorBar* g_Bar = nullptr;

eng::RectTransform& Rt(eng::GameObject& o) { return eng::RectTransform::Of(o); }

// The shop picture of a vehicle is the whole car (body, parts, wheels) in one raster; its first
// group is the body, placed "translate(X Y) scale(S)". From that the picture is placed about the
// body's centre in metres, as the ghost's pose needs it.
void ShopPicture(const std::string& name, const VehicleArt& art, RaceGhost::Look& look) {
    // Each early return below comes before look is touched, so the ghost gets both the picture and
    // its rectangle or neither.
    const std::optional<std::filesystem::path> file = eng::Resources::Resolve("Sprites/Garage/" + name, {".svg"});
    std::string text, why;
    if (!file || eng::Platform::ReadWholeFile(*file, text, &why) != eng::Platform::ReadStatus::Ok) return;
    // Static, so the pattern is compiled once. It wants a space between the two offsets and a
    // single scale factor; a group written in another way gives no picture.
    static const std::regex body(R"re(<g transform="translate\(([-0-9.]+) ([-0-9.]+)\) scale\(([0-9.]+)\)")re");
    std::smatch m;
    if (!std::regex_search(text, m, body)) return;
    const float x = std::stof(m[1].str()), y = std::stof(m[2].str()), scale = std::stof(m[3].str());
    eng::SpriteRef picture = eng::Sprites::Load("Sprites/Garage/" + name);
    if (!picture || !look.body || scale <= 0.0f || look.body->widthPx <= 0 || art.bodySize.x <= 0.0f) return;
    // With a body raster 200 px wide at scale 0.5, the body covers 100 px of the picture; if it is
    // 2.5 m long, one picture pixel is 0.025 m.
    const float bodyPx = static_cast<float>(look.body->widthPx) * scale;   // the body's width in the picture
    const float metresPerPx = art.bodySize.x / bodyPx;
    // The offset is the body's top left corner. With an offset of (30, 40) and a body of 2.5 by 1
    // m over 100 px, the centre is at (80, 60); the height comes from the proportions in metres.
    const float centreX = x + bodyPx * 0.5f;
    const float centreY = y + bodyPx * (art.bodySize.y / art.bodySize.x) * 0.5f;  // y down
    const float w = static_cast<float>(picture->widthPx), h = static_cast<float>(picture->heightPx);
    look.picture = std::move(picture);
    // Left, bottom, width and height from the body's centre, with y turned upwards. A 160 by 120
    // px picture with its centre at (80, 60) and 0.025 m per px gives {-2, -1.5, 4, 3}.
    look.pictureRect = {-centreX * metresPerPx, -(h - centreY) * metresPerPx, w * metresPerPx, h * metresPerPx};
}

}  // namespace

void AttachGhost(const RaceHud& hud) {
    const int map = Catalogue::IndexOr0(GameController::GetMapIdx(), Catalogue::kPlayableMaps);
    const RaceReplays::Ghost ghost = RaceReplays::LoadGhost(map, GameController::MapDistance());
    if (!ghost.problem.empty()) eng::Log::Error("ghost: " + ghost.problem + "; racing without it");
    // Having no run is not an error in itself: without a problem text the race simply starts with
    // no ghost and no log line.
    if (!ghost.run) return;
    eng::GameObject& o = eng::CreateObject("Ghost");
    auto& car = o.AddComponent<RaceGhost>();
    car.run = ghost.run->ghost;
    car.runTime = ghost.run->playerTime;
    car.distance = ghost.run->distance;
    const VehicleArt& art = VehicleArtOf(ghost.run->vehicle);
    const std::string folder = GameController::FOLDER_VEHICLES_BODY + Catalogue::VehicleTemplateName(ghost.run->vehicle);
    car.look.body = eng::Sprites::Load(folder + "_Body");
    // Needs look.body loaded first, since the picture's scale is worked out from the body sprite's
    // pixel width.
    ShopPicture(Catalogue::VehicleTemplateName(ghost.run->vehicle), art, car.look);
    car.look.wheel = eng::Sprites::Load(folder + "_Wheel");
    car.look.bodySize = art.bodySize;
    car.look.backWheel = art.backWheel;
    car.look.frontWheel = art.frontWheel;
    car.look.backRadius = art.backRadius;
    car.look.frontRadius = art.frontRadius;
    // Under every racer.
    car.sortingLayer = "Enemy10";
    car.orderInLayer = -1000;
    car.gapPanel = hud.ghostGapPanel;
    car.gapLabel = hud.ghostGap;
}

// A time of 0 or less means there is none. From 62.5 to 61.0 the line tells of 1.5 seconds gained;
// an equal or slower time gives an empty line.
std::string ResultExtras::BestBeatenText(float bestBefore, float playerTime) {
    if (playerTime <= 0.0f) return {};
    if (bestBefore <= 0.0f) return "First run: ghost saved";
    if (playerTime < bestBefore) return "Best beaten by " + FormatRaceTime(bestBefore - playerTime) + "!";
    return {};
}

void ResultExtras::OnEnable() {
    // The best time comes from the recording, which noted it when the race was set up, so the
    // comparison does not depend on what the save holds by now.
    float bestBefore = 0.0f;
    if (const RaceRecorder* recorder = RaceRecorder::Current()) bestBefore = recorder->recording.bestBefore;
    else if (const RaceReplayer* replayer = RaceReplayer::Current()) bestBefore = replayer->recording.bestBefore;
    const bool recorded = RaceRecorder::Current() || RaceReplayer::Current();
    if (eng::Label* label = bestBeaten.Get())
        label->text = recorded ? BestBeatenText(bestBefore, GameController::PlayerTime()) : std::string();
    // A replay earns nothing and keeps the save as it was, so a video watched there could only be
    // taken back: the card does not offer one.
    if (eng::GameObject* offer = rewardOffer.Get()) offer->SetActive(!RaceReplayer::Current());
    // The recorder hands its race over in this frame's late step, after the card has opened.
    if (eng::Button* button = watch.Get())
        button->gameObject().SetActive(!GameController::IsMultiplayer() && (recorded || RaceReplays::LastRace()));
}

// The order matters: BeginWatch comes before PrepareReplayState writes the recorded setup over the
// player's, and the race is queued before the reload because the new scene's session takes it from
// the queue.
void WatchLastRace() {
    const RaceRecording* last = RaceReplays::LastRace();
    if (!last) return;
    RaceReplays::BeginWatch(last->map, last->distance);
    PrepareReplayState(*last);
    RaceReplays::Queue(*last, /*spectator=*/true);
    GameController::ReloadScene();
}

// Any running speed goes to 0, and 0 goes to 1, so a race paused at 4x resumes at 1x.
void SpectatorBar::TogglePause() { RaceReplayer::Speed(RaceReplayer::FramesPerTick() == 0 ? 1 : 0); }
// Also leaves a pause: from 0 it goes straight to 4x.
void SpectatorBar::FastForward() { RaceReplayer::Speed(RaceReplayer::FramesPerTick() == kFastFrames ? 1 : kFastFrames); }
void SpectatorBar::Leave() {
    // The speed is shared, so it is put back to normal before the main scene is asked for.
    RaceReplayer::Speed(1);
    if (GameController* controller = GameController::Instance()) controller->LoadMainScene();
}

void SpectatorBar::OnCreate() { g_Bar = this; }

// OnUpdate does not run during a pause, so without this call no key could resume the race.
void SpectatorBar::PausedTick() {
    if (g_Bar) g_Bar->Keys();
}

void SpectatorBar::Keys() {
    // P or Space pauses and resumes, S changes the speed: the race's own keys are the recording's.
    if (eng::Input::WasKeyPressed(eng::Key::Space) || eng::Input::WasKeyPressed(eng::Key::P)) TogglePause();
    // Read after the pause keys: with P and S pressed in the same frame at 1x, the pause is set
    // and then replaced by 4x.
    if (eng::Input::WasKeyPressed(eng::Key::S)) FastForward();
    Show();
}

// Reads the speed back from the replayer, so the text and icon are right whichever button or key
// changed it. The icon shows what a click will do: play while paused.
void SpectatorBar::Show() {
    const int speed = RaceReplayer::FramesPerTick();
    if (eng::Label* label = speedText.Get())
        label->text = speed == 0 ? "PAUSED" : "REPLAY " + std::to_string(speed) + "x";
    if (eng::Image* icon = pauseIcon.Get())
        icon->sprite = eng::Sprites::Load(speed == 0 ? "Sprites/UI/IconPlay" : "Sprites/UI/IconPause");
}

void SpectatorBar::OnUpdate() {
    // The replay's own result card takes over at its end.
    if (const RaceReplayer* replayer = RaceReplayer::Current(); replayer && replayer->IsOver()) {
        // A replay that ends at 4x would otherwise keep that speed under the result card.
        RaceReplayer::Speed(1);
        gameObject().SetActive(false);
        return;
    }
    Keys();
}

void SpectatorBar::OnDestroy() {
    // Clears the pointer only if it is still this bar's, so a newer bar that has already
    // registered is kept.
    if (g_Bar == this) g_Bar = nullptr;
    RaceReplayer::Speed(1);
    // Closes what WatchLastRace began, however the bar's scene is left.
    RaceReplays::EndWatch();
}

void BuildSpectatorBar(const RaceHud& hud) {
    eng::GameObject* canvas = hud.canvas.Get();
    if (!canvas) return;
    eng::GameObject& o = eng::CreateElement(*canvas, "PanelSpectator");
    auto& bar = o.AddComponent<eng::Image>(eng::Color::Hex(0x1d1830, 0.72f), 36.0f);
    bar.raycastTarget = false;
    // Top left under the coins and the rank control, over the sky: the race stays in view.
    Rt(o).Place({0.0f, 1.0f}, {40.0f, -204.0f}, {420.0f, 72.0f}, {0.0f, 1.0f});
    auto& spectator = o.AddComponent<SpectatorBar>();
    eng::Label& text = eng::CreateLabel(o, "Text Speed", "REPLAY 1x", 28.0f, eng::Color::White());
    text.bold = true;
    text.alignment = eng::HAlign::Left;
    Rt(text.gameObject()).Stretch(22.0f, 0.0f, 200.0f, 0.0f);
    spectator.speedText = &text;
    // The listeners hold this Ref and test it at each click, so a click that comes after the bar
    // is gone does nothing.
    eng::Ref<SpectatorBar> ref(&spectator);
    const auto icon = [&](const char* name, const char* glyph, float x) -> eng::Button& {
        eng::Button& b = scenes::CreateIconButton(o, name, glyph);
        // Placed from the bar's right edge: 62 wide at steps of 68 (-142, -74, -6), which leaves 6
        // units between buttons.
        Rt(b.gameObject()).Place({1.0f, 0.5f}, {x, 0.0f}, {62.0f, 62.0f}, {1.0f, 0.5f});
        if (eng::GameObject* g = b.gameObject().Find("Icon")) Rt(*g).Stretch(14.0f, 16.0f, 14.0f, 12.0f);
        return b;
    };
    eng::Button& pause = icon("ButtonPause", "IconPause", -142.0f);
    pause.onClick.AddListener([ref] {
        if (SpectatorBar* s = ref.Get()) s->TogglePause();
    });
    if (eng::GameObject* glyph = pause.gameObject().Find("Icon")) spectator.pauseIcon = glyph->GetComponent<eng::Image>();
    eng::Button& fast = icon("ButtonFast", "IconNext", -74.0f);
    fast.onClick.AddListener([ref] {
        if (SpectatorBar* s = ref.Get()) s->FastForward();
    });
    eng::Button& leave = icon("ButtonLeave", "IconClose", -6.0f);
    leave.onClick.AddListener([ref] {
        if (SpectatorBar* s = ref.Get()) s->Leave();
    });
}
