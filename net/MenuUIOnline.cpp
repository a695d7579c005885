/*
 * Holds four race choices as replicated values and mirrors them into GameController's state and
 * the panel's labels. On the server a cycler reads its label, works out the next value and writes
 * label, game state and replicated value. On a client OnDeserialize takes in the values and the
 * hooks pass them on. SetUpForRole does the first fill, from OnStart or when the shownWith panel
 * appears, and hasHostRecord holds that fill back on a client until an initial record has arrived.
 */
#include "net/MenuUIOnline.h"

#include <algorithm>
#include <charconv>

#include "engine/core/Engine.h"
#include "state/Catalogue.h"
#include "state/GameController.h"

namespace {

// A missing label, parent or Image gives an empty Ref, so callers test the result before use.
eng::Ref<eng::Image> ParentImage(const eng::Ref<eng::Label>& label) {
    const eng::Label* l = label.Get();
    eng::GameObject* parent = l ? l->gameObject().Parent() : nullptr;
    return parent ? parent->GetComponent<eng::Image>() : nullptr;
}

void SetText(const eng::Ref<eng::Label>& label, std::string text) {
    if (eng::Label* l = label.Get()) l->text = std::move(text);
}

std::string LabelText(const eng::Ref<eng::Label>& label) {
    const eng::Label* l = label.Get();
    return l ? l->text : std::string();
}

std::string WithoutBlanks(std::string text) {
    std::erase(text, ' ');
    return text;
}

}  // namespace

// Steps 250, 500, 750, 1000 and back to 250. Text outside the list, such as "0m", also gives 250.
int MenuUIOnline::NextMapDistance(std::string_view label) {
    if (label == "250m") return 500;
    if (label == "500m") return 750;
    if (label == "750m") return 1000;
    return 250;
}

// Counts 0 to 5 and wraps: "5" gives 6 % 6 = 0. Adding 6 brings a negative label into range: "-3"
// gives -2, then 4.
int MenuUIOnline::NextTotalEnemies(std::string_view label) {
    int count = 0;
    const auto [end, ec] = std::from_chars(label.data(), label.data() + label.size(), count);
    // The whole label must be a number; "3x" counts as 0, so the next value is 1.
    if (ec != std::errc{} || end != label.data() + label.size()) count = 0;
    // The label only ever shows 0..5; a stray number still lands in range.
    return ((count + 1) % 6 + 6) % 6;
}

int MenuUIOnline::NextEnemyLevel(std::string_view label) {
    static constexpr std::string_view kOrder[] = {"Easy", "Normal", "Hard", "Master", "Grandmaster", "Legend"};
    // The loop ends at index 4, so "Legend" matches nothing and falls through to 0, as unknown
    // text does. "Hard" at index 2 gives 3.
    for (int i = 0; i < 5; ++i)
        if (label == kOrder[i]) return i + 1;
    return 0;
}

void MenuUIOnline::IMapDistance(int value) {
    SetReplicated(iMapDistance, value, kMapDistanceBit, [this](int v) { OnHookMapDistance(v); });
}
void MenuUIOnline::ITotalEnemies(int value) {
    SetReplicated(iTotalEnemies, value, kTotalEnemiesBit, [this](int v) { OnHookTotalEnemies(v); });
}
void MenuUIOnline::IEnemyLevel(int value) {
    SetReplicated(iEnemyLevel, value, kEnemyLevelBit, [this](int v) { OnHookEnemyLevel(v); });
}
void MenuUIOnline::IMapIdx(int value) { SetReplicated(iMapIdx, value, kMapIdxBit, [this](int v) { OnHookMapIdx(v); }); }

bool MenuUIOnline::OnSerialize(eng::NetWriter& writer, bool initial) {
    return NetRecords::Write(writer, Record{iMapDistance, iTotalEnemies, iEnemyLevel, iMapIdx}, ChangeMask(), initial);
}

bool MenuUIOnline::OnDeserialize(eng::NetReader& reader, bool initial) {
    // Seeded with the current values, so a field the delta does not carry keeps what is already
    // stored.
    Record received{iMapDistance, iTotalEnemies, iEnemyLevel, iMapIdx};
    std::uint32_t mask = 0;
    if (!NetRecords::Read(reader, received, mask, initial)) return false;
    // The store only ever holds choices the setup can show.
    received.iMapDistance = std::clamp(received.iMapDistance, 0, 1000);
    received.iTotalEnemies = std::clamp(received.iTotalEnemies, 0, 5);
    received.iEnemyLevel = std::clamp(received.iEnemyLevel, 0, 5);
    received.iMapIdx = std::clamp(received.iMapIdx, 0, Catalogue::kPlayableMaps - 1);
    if (initial) {
        iMapDistance = received.iMapDistance;
        iTotalEnemies = received.iTotalEnemies;
        iEnemyLevel = received.iEnemyLevel;
        iMapIdx = received.iMapIdx;
        // From here on SetUpForRole and StartRefresh may apply the values. If the object is
        // inactive now, OnEnable starts the refresh later.
        hasHostRecord = true;
        // A client that joins after the host chose sees the choices at once, as on showing the
        // panel again.
        if (gameObject().ActiveInHierarchy()) StartRoutine(StartRefresh());
        return true;
    }
    // Hooks run just for the fields whose bits are set: a mask of 5 runs distance (1) and level
    // (4). Each hook stores its value itself, so nothing is assigned here.
    if (mask & kMapDistanceBit) OnHookMapDistance(received.iMapDistance);
    if (mask & kTotalEnemiesBit) OnHookTotalEnemies(received.iTotalEnemies);
    if (mask & kEnemyLevelBit) OnHookEnemyLevel(received.iEnemyLevel);
    if (mask & kMapIdxBit) OnHookMapIdx(received.iMapIdx);
    return true;
}

void MenuUIOnline::OnCreate() {
    gameController = GameController::FindInScene();
    imageMapDistance = ParentImage(textMapDistance);
    imageTotalEnemies = ParentImage(textTotalEnemies);
    imageEnemyLevel = ParentImage(textEnemyLevel);
    // The distance background's scene colour stands for all three settings; without that image
    // activeColor stays white.
    if (const eng::Image* background = imageMapDistance.Get()) activeColor = background->color;
    passiveColor = kPassiveColor;
}

void MenuUIOnline::ApplyChoices() {
    // A client returns here, so its own game state does not overwrite the received choices.
    if (!IsServer()) return;
    IMapDistance(GameController::MapDistance());
    ITotalEnemies(GameController::TotalEnemies());
    IEnemyLevel(GameController::EnemyLevel());
    IMapIdx(GameController::GetMapIdx());
}

// The menu scene is often up before the device hosts or joins; the setup takes its role when a
// game is on, here or when the panel is next shown.
void MenuUIOnline::OnStart() {
    if (IsClient()) SetUpForRole();
}

void MenuUIOnline::SetUpForRole() {
    // Must come before the hooks. On the server it loads the game state into the members, which
    // the hooks then write back; in the other order the members' old values, zeros at first, would
    // overwrite the game state.
    ApplyChoices();
    // A client shows the host's choices only once it has them: before the initial record its
    // variables are no choice of anybody's, and they must not reach the game state.
    if (IsServer() || hasHostRecord) {
        OnHookMapDistance(iMapDistance);
        OnHookTotalEnemies(iTotalEnemies);
        OnHookEnemyLevel(iEnemyLevel);
        OnHookMapIdx(iMapIdx);
    }
    OnHookVehicleID(GameController::VehicleID());
    OnHookVehicleName(GameController::VehicleName());

    if (eng::Button* button = panelMap.Get()) button->Interactable(IsServer());
    if (eng::GameObject* start = buttonStart.Get()) start->SetActive(!GameController::IsMultiplayer());
    PaintSettingBackgrounds(IsServer() ? activeColor : passiveColor);
}

void MenuUIOnline::OnEnable() {
    if (IsClient()) StartRoutine(StartRefresh());
}

// The check and the reads come after the wait, so a record that arrives within the 0.1 seconds
// still counts. A client that has none by then leaves the game state alone.
eng::Routine MenuUIOnline::StartRefresh() {
    co_await eng::WaitForSeconds{0.1f};
    if (!IsServer() && !hasHostRecord) co_return;
    OnHookMapDistance(iMapDistance);
    OnHookTotalEnemies(iTotalEnemies);
    OnHookEnemyLevel(iEnemyLevel);
    OnHookMapIdx(iMapIdx);
}

void MenuUIOnline::OnUpdate() {
    if (const eng::GameObject* panel = shownWith.Get()) {
        const bool shown = panel->ActiveInHierarchy();
        // Acts on the change from hidden to shown, not on every frame the panel is up.
        if (shown && !wasShown && IsClient()) {
            SetUpForRole();
            if (!IsServer()) StartRoutine(StartRefresh());
        }
        // Updated even while no game is on, so a panel already open when one starts does not
        // trigger the setup until it is next shown.
        wasShown = shown;
    }
    if (!IsServer() || !GameController::IsMapHostChanged()) return;
    // Left set, the flag would send the track index to the setter again every frame.
    GameController::IsMapHostChanged(false);
    OnChangeMap();
}

void MenuUIOnline::PaintSettingBackgrounds(eng::Color color) {
    for (const eng::Ref<eng::Image>& background : {imageMapDistance, imageTotalEnemies, imageEnemyLevel})
        if (eng::Image* image = background.Get()) image->color = color;
}

// --- Hooks --------------------------------------------------------------------------------

void MenuUIOnline::OnHookMapDistance(int num) {
    // For a delta on a client, this call is what stores the value; the game state and the label
    // then follow from the same number.
    IMapDistance(num);
    GameController::MapDistance(num);
    SetText(textMapDistance, std::to_string(num) + "m");
}

void MenuUIOnline::OnHookTotalEnemies(int num) {
    ITotalEnemies(num);
    GameController::TotalEnemies(num);
    SetText(textTotalEnemies, std::to_string(num));
}

void MenuUIOnline::OnHookEnemyLevel(int num) {
    IEnemyLevel(num);
    GameController::EnemyLevel(num);
    SetText(textEnemyLevel, GameController::EnemyLevelToString(num));
}

void MenuUIOnline::OnHookMapIdx(int idx) {
    IMapIdx(idx);
    // Set before the lookups below, because MapID and MapName take no index of their own. It also
    // comes before the early return, so the choice is kept even with no controller to name the
    // track.
    GameController::SetMapIdx(idx);
    GameController* controller = gameController ? gameController : GameController::Instance();
    if (!controller) return;
    if (eng::Image* image = imageMap.Get()) image->sprite = GameController::LoadSprite(GameController::FOLDER_MAPS + controller->MapID());
    SetText(textMap, controller->MapName());
}

void MenuUIOnline::OnHookVehicleID(int num) { GameController::VehicleID(num); }

void MenuUIOnline::OnHookVehicleName(const std::string& str) {
    GameController::VehicleName(str);
    SetText(textVehicle, str);
    // Sprite names carry no blanks, so a vehicle called "Red Fox" is looked up as "RedFox".
    if (eng::Image* image = imageVehicle.Get())
        image->sprite = GameController::LoadSprite(GameController::FOLDER_VEHICLES_FULL + WithoutBlanks(str));
}

// --- Cyclers ------------------------------------------------------------------------------

void MenuUIOnline::OnChangeMapDistance() {
    if (!IsServer()) return;
    // The label itself is the cycler's memory of the current value, so its text must keep the form
    // NextMapDistance reads, such as "750m".
    const int distance = NextMapDistance(LabelText(textMapDistance));
    SetText(textMapDistance, std::to_string(distance) + "m");
    GameController::MapDistance(distance);
    IMapDistance(distance);
}

void MenuUIOnline::OnChangeTotalEnemies() {
    if (!IsServer()) return;
    const int count = NextTotalEnemies(LabelText(textTotalEnemies));
    SetText(textTotalEnemies, std::to_string(count));
    GameController::TotalEnemies(count);
    ITotalEnemies(count);
}

void MenuUIOnline::OnChangeEnemyLevel() {
    if (!IsServer()) return;
    const int level = NextEnemyLevel(LabelText(textEnemyLevel));
    // NextEnemyLevel reads this text on the next press; a spelling outside its list would restart
    // the cycle at 0.
    SetText(textEnemyLevel, GameController::EnemyLevelToString(level));
    GameController::EnemyLevel(level);
    IEnemyLevel(level);
}

// OnUpdate calls this after the game state's track has changed; the setter's hook then refreshes
// the track's picture and name.
void MenuUIOnline::OnChangeMap() { IMapIdx(GameController::GetMapIdx()); }
