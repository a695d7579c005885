/*
 * Runs the race setup screen as a set of panels over choices kept in GameController. At start the
 * hooks copy each stored choice to its label or picture. After that, shop choices arrive as change
 * flags polled in the fixed step, while a cycler reads its label's text, works out the next value
 * and writes it to both label and store. Panel moves go through SetActivePanel, which also
 * remembers that the main panel was reached. The video reward is paid in the frame update.
 */
#include "menus/MenuUIOffline.h"

#include <charconv>

#include "engine/core/Engine.h"
#include "engine/core/Math.h"
#include "engine/input/Input.h"
#include "menus/MenuWidgets.h"
#include "state/Catalogue.h"
#include "state/Formatting.h"
#include "engine/resources/PreferenceStore.h"
#include "state/GameController.h"
#include "state/SaveNotice.h"

using menus::SetText;
using menus::Show;
using menus::TextOf;

// The upper bound belongs to its band: engine level 7 still gives 1, 8 gives 2, 17 gives 4, and 18
// or more gives 5. Anything below 2, negative values too, gives 0.
int MenuUIOffline::AutoEnemyLevel(int engineLevel) {
    if (engineLevel < 2) return 0;
    if (engineLevel <= 7) return 1;
    if (engineLevel <= 11) return 2;
    if (engineLevel <= 14) return 3;
    if (engineLevel <= 17) return 4;
    return 5;
}

std::string MenuUIOffline::BestTimeLine(int distance, float bestTime) {
    const std::string head = "Best Time (" + std::to_string(distance) + "m):  ";
    // Exactly 0 stands for no recorded time, so the float comparison needs no tolerance.
    if (bestTime == 0.0f) return head + "N/A";
    return head + FormatRaceTime(bestTime) + "s";
}

int MenuUIOffline::NextDistance(const std::string& label) {
    if (label == "250m") return 500;
    if (label == "500m") return 750;
    if (label == "750m") return 1000;
    // Both "1000m" and any text outside the cycle end here, so an empty or damaged label starts
    // again at 250.
    return 250;
}

// The sum is taken in long long so that the largest int cannot overflow. A label of "-3" gives -2,
// whose remainder is -2, and adding 6 makes it 4.
int MenuUIOffline::NextTotalEnemies(const std::string& label) {
    int n = 0;
    const auto [end, ec] = std::from_chars(label.data(), label.data() + label.size(), n);
    // Parsing stops at the first character that does not fit, so without the end check "3x" would
    // pass as 3. Empty, partly numeric or out-of-range text counts as 0 and yields 1; a plain "5"
    // wraps to 0.
    if (ec != std::errc{} || end != label.data() + label.size()) n = 0;
    // A damaged label can hold any number; the remainder must still land in 0..5.
    return static_cast<int>((static_cast<long long>(n) + 1) % 6 + 6) % 6;
}

int MenuUIOffline::NextEnemyLevel(const std::string& label) {
    // Compares the names of levels 0 to 4 only. A match at 4 gives 5; the name of level 5 matches
    // none of them and, like unknown text, falls through to 0.
    for (int level = 0; level < 5; ++level)
        if (label == Catalogue::kEnemyLevelNames[level]) return level + 1;
    return 0;
}

void MenuUIOffline::OnCreate() {
    // Without the tagged object the reference stays empty: the screen is then silent, and neither
    // Start nor leaving loads a scene.
    if (eng::GameObject* o = eng::FindWithTag("GameController")) {
        gameController = o->GetComponent<GameController>();
        if (gameController) DisplayPlayerCoin();
    }
}

void MenuUIOffline::OnStart() {
    const bool single = !GameController::IsMultiplayer();
    SetText(textTitle, single ? "<size=+5>S</size>INGLE <size=+5>P</size>LAYER" : "<size=+5>M</size>ULTIPLAYER");
    SetActivePanel(single ? 1 : 0);
    Show(panelContent, single);
    if (eng::Button* b = buttonStart.Get()) b->gameObject().SetActive(single);
    if (eng::Button* b = buttonHelp.Get()) b->gameObject().SetActive(!single);
    // Has to come before OnHookEnemyLevel below, which shows the stored level. It replaces
    // whatever level was picked on an earlier visit.
    SetAutoEnemyLevel();
    // Each hook gets the value already stored and writes it back, so these calls serve to fill the
    // controls. The best time needs no call here because OnHookMapIdx ends with it.
    OnHookMapDistance(GameController::MapDistance());
    OnHookTotalEnemies(GameController::TotalEnemies());
    OnHookEnemyLevel(GameController::EnemyLevel());
    OnHookMapIdx(GameController::GetMapIdx());
    OnHookVehicleID(GameController::VehicleID());
    OnHookVehicleName(GameController::VehicleName());
}

void MenuUIOffline::OnFixedUpdate() {
    if (GameController::IsVehicleChanged()) {
        // Cleared before the panel moves, otherwise the same choice would advance the screen again
        // on the next step. If both flags are up in one step, the screen moves twice: on a first
        // visit from 1 to 2, then to 0.
        GameController::IsVehicleChanged(false);
        OnHookVehicleID(GameController::VehicleID());
        OnHookVehicleName(GameController::VehicleName());
        OnClickButtonNext();
    }
    if (GameController::IsMapChanged()) {
        GameController::IsMapChanged(false);
        OnHookMapIdx(GameController::GetMapIdx());
        OnClickButtonNext();
    }
}

void MenuUIOffline::OnUpdate() {
    if (eng::Input::BackPressed()) OnClickButtonBack();
    // The call clears the flag as it reads it, so one finished video is paid once.
    if (rewardedAds.takeCompleted && rewardedAds.takeCompleted()) {
        // Opened before the coins change so that a failed Keep can take them back. The coin label
        // is refreshed after Keep and therefore shows the amount that stands in either case.
        eng::PreferenceStore::Change reward(eng::PreferenceStore::Global());
        GameController::SetPlayerCoin(eng::SaturatingAdd(GameController::GetPlayerCoin(), kRewardCoins));
        const bool saved = reward.Keep();
        DisplayPlayerCoin();
        if (!saved) {
            PlaySound(GameController::SOUND_ERROR);
            SaveNotice::SayUndone("The reward");
            return;
        }
        PlaySound(GameController::SOUND_PICKUP);
        Show(panelRewardedComplete, true);
    }
}

void MenuUIOffline::PlaySound(const std::string& path) {
    if (GameController* c = gameController.Get()) c->PlaySoundFile(path);
}

void MenuUIOffline::DisplayPlayerCoin() { SetText(textCoin, GameController::PlayerCoinToString()); }

void MenuUIOffline::SetActivePanel(int p_panel) {
    // A negative panel means leaving the screen: the active panel stays as it was and
    // onPanelChanged does not run.
    if (p_panel < 0) {
        if (GameController* c = gameController.Get()) c->LoadFirstScene();
        return;
    }
    if (eng::Button* b = panelMap.Get()) b->Interactable(true);
    // Next from the vehicle panel passes 3, which wraps to 0. The main panel is shown by hiding
    // the other two.
    intActivePanel = p_panel % 3;
    Show(PanelMaps, intActivePanel == 1);
    Show(PanelGarage, intActivePanel == 2);
    if (intActivePanel == 0) {
        // Nothing in this class sets it back, so from now on next and back treat an open panel as
        // a detour from the main one.
        isMainPanel = true;
        // A swipe of the track carousel stores the track without a choice; show the one Start runs.
        if (!GameController::IsMultiplayer()) OnHookMapIdx(GameController::GetMapIdx());
    }
    if (onPanelChanged) onPanelChanged(intActivePanel);
}

void MenuUIOffline::OnClickButtonNext() {
    PlaySound(GameController::SOUND_UI_OPEN);
    // A first visit goes 1, 2, then 3 wrapped to 0. Once the main panel was reached, or in
    // multiplayer, next closes any panel to 0.
    if (!GameController::IsMultiplayer() && intActivePanel > 0 && !isMainPanel)
        SetActivePanel(intActivePanel + 1);
    else
        SetActivePanel(0);
}

void MenuUIOffline::OnClickButtonBack() {
    PlaySound(GameController::SOUND_UI_CLOSE);
    if (!GameController::IsMultiplayer() && !isMainPanel) {
        // On a first visit back retraces the steps: from 2 to 1, and from 1 out of the screen.
        SetActivePanel(intActivePanel == 1 ? -1 : 1);
        return;
    }
    SetActivePanel(intActivePanel != 0 ? 0 : -1);
}

void MenuUIOffline::OnClickStart() {
    if (GameController::IsMultiplayer()) return;
    // The carousel stores whatever track it stops on, bought or not; a locked one is not raced.
    GameController::LoadLockedMaps();
    // The lock table is indexed before the playable test is made, so idx has to be bounded by all
    // map rows, not just the playable ones.
    const int idx = Catalogue::IndexOr0(GameController::GetMapIdx(), Catalogue::kMapRows);
    // Rows past the playable tracks have a name but no scene: even unlocked by a hand-edited save,
    // the race would be another track than the one on the screen.
    if (GameController::LockedMaps()[idx] == 0 || idx >= Catalogue::kPlayableMaps) {
        PlaySound(GameController::SOUND_ERROR);
        SetActivePanel(1);
        return;
    }
    if (GameController* c = gameController.Get()) c->LoadMapScene(false);
}

void MenuUIOffline::SetAutoEnemyLevel() { GameController::EnemyLevel(AutoEnemyLevel(GameController::Part1Level())); }

void MenuUIOffline::OpenRewardedAds() {
    // An unset isLoaded counts as no video ready and leads to the same notice.
    if (!rewardedAds.isLoaded || !rewardedAds.isLoaded()) {
        PlaySound(GameController::SOUND_UI_OPEN);
        Show(panelRewardedNA, true);
        return;
    }
    if (rewardedAds.show) rewardedAds.show();
    // Nothing is paid here; OnUpdate pays once takeCompleted reports the video. Disabling the
    // button keeps a second click from asking for another one.
    if (eng::Button* b = buttonWatch.Get()) b->Interactable(false);
    Show(panelRewardedOpen, false);
}

// Leaves the best time line alone, so code that changes the distance must call RefreshBestTime
// afterwards, as OnChangeMapDistance does.
void MenuUIOffline::OnHookMapDistance(int num) {
    GameController::MapDistance(num);
    SetText(textMapDistance, std::to_string(num) + "m");
}

void MenuUIOffline::OnHookTotalEnemies(int num) {
    GameController::TotalEnemies(num);
    SetText(textTotalEnemies, std::to_string(num));
}

void MenuUIOffline::OnHookEnemyLevel(int num) {
    GameController::EnemyLevel(num);
    SetText(textEnemyLevel, GameController::EnemyLevelToString(num));
}

// The argument is ignored and the track read from GameController. Without a controller object,
// name and description come straight from the catalogue.
void MenuUIOffline::OnHookMapIdx(int) {
    const GameController* c = gameController.Get();
    const int idx = GameController::MapIdx();
    menus::SetSprite(imageMap, GameController::LoadSprite(GameController::FOLDER_MAPS + std::string(Catalogue::MapId(idx))));
    const std::string name = c ? c->MapName() : std::string(Catalogue::MapName(idx));
    SetText(textMap, name);
    SetText(textContent1, name);
    SetText(textContent2, c ? c->MapDescription() : std::string(Catalogue::MapDescription(idx)));
    SetText(textContent3, "");
    RefreshBestTime();
}

void MenuUIOffline::RefreshBestTime() {
    SetText(textContent4, BestTimeLine(GameController::MapDistance(), GameController::GetBestTime()));
}

void MenuUIOffline::OnHookVehicleID(int num) { GameController::VehicleID(num); }

// The picture is looked up by the name without its spaces, so renaming a vehicle also changes
// which picture is loaded.
void MenuUIOffline::OnHookVehicleName(const std::string& str) {
    GameController::VehicleName(str);
    SetText(textVehicle, str);
    menus::SetSprite(imageVehicle,
                     GameController::LoadSprite(GameController::FOLDER_VEHICLES_FULL + Catalogue::NameWithoutSpaces(str)));
}

void MenuUIOffline::OnChangeTotalEnemies() {
    if (GameController::IsMultiplayer()) return;
    // The label is the cycler's only memory. If it is missing, the text read is empty and each
    // click stores 1.
    const int n = NextTotalEnemies(TextOf(textTotalEnemies));
    SetText(textTotalEnemies, std::to_string(n));
    GameController::TotalEnemies(n);
}

void MenuUIOffline::OnChangeEnemyLevel() {
    if (GameController::IsMultiplayer()) return;
    const int level = NextEnemyLevel(TextOf(textEnemyLevel));
    SetText(textEnemyLevel, GameController::EnemyLevelToString(level));
    GameController::EnemyLevel(level);
}

void MenuUIOffline::OnChangeMapDistance() {
    if (GameController::IsMultiplayer()) return;
    const int distance = NextDistance(TextOf(textMapDistance));
    SetText(textMapDistance, std::to_string(distance) + "m");
    // Stored before the refresh, because RefreshBestTime reads the distance from GameController
    // and not from the label.
    GameController::MapDistance(distance);
    RefreshBestTime();
}
