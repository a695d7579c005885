/*
 * Keeps the game's profile, race setup and race state in one static struct, `s`, and mirrors part
 * of it in the preference store. Values pass through in two ways: plain accessors only touch `s`,
 * while stored ones read the key into the field on a get and write both on a set. Each new scene's
 * controller registers itself in OnCreate and refreshes some cached fields, so later plain reads
 * in that scene see stored values. Track, opponent and colour tables are copied per instance from
 * Catalogue, and lookups into them replace an index outside the table with 0. Because `s` outlives
 * scenes, whatever OnCreate does not reset carries over from the scene before.
 */
#include "state/GameController.h"

#include <utility>

#include "engine/core/Engine.h"
#include "engine/core/Time.h"
#include "engine/platform/Platform.h"
#include "engine/resources/PreferenceStore.h"
#include "state/Formatting.h"
#include "state/GameMusic.h"
#include "state/Persistent.h"
#include "state/PreferenceKeys.h"

namespace {

eng::PreferenceStore& Prefs() { return eng::PreferenceStore::Global(); }

// A part level: 0 (or a missing key) means level 1, and a damaged store cannot go past the top.
int ReadPartLevel(std::string_view key, int& field) {
    // The assignment is also the result, so the cached field and the caller get the same number,
    // already corrected by the read.
    return field = PreferenceKeys::ReadInt(key, PreferenceKeys::kPartLevel);
}

// Shared by the int setters. The value goes to the field and the store exactly as given, because
// limits are applied on reading: after a part level of 0 is written the field holds 0, and the
// next get turns it into 1. The key passed here must be the one the matching getter reads, or a
// set would not be seen by the next get.
void WriteInt(std::string_view key, int& field, int value) {
    field = value;
    Prefs().SetInt(key, value);
}

// The stored colour index; a damaged store can hold anything, and an index outside the table
// would read past it, so such a value counts as colour 0.
int StoredColorIndex() { return PreferenceKeys::ReadInt(PreferenceKeys::kPlayerColor); }

// Compares squared distance over the four channels, which avoids a square root: 1e-10 corresponds
// to a distance of 0.00001. That absorbs float rounding yet keeps neighbouring 8-bit shades apart,
// since one step of 1/255 in a single channel already gives about 0.000015.
bool SameColor(eng::Color a, eng::Color b) {
    const double dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b, da = a.a - b.a;
    return dr * dr + dg * dg + db * db + da * da < 1e-10;
}

}  // namespace

// Starts from the default member initialisers in ClassState. A new field needs its start value
// there, and ResetClassStateForTests then covers it without further work.
GameController::ClassState GameController::s;

// Fills only this instance's tables and leaves `s` alone, so constructing a controller does not
// disturb the running game's state or Instance.
GameController::GameController() {
    for (int i = 0; i < Catalogue::kPlayableMaps; ++i) arrMapID[i] = Catalogue::kMapIds[i];
    // A separate loop because names and descriptions have kMapRows entries while ids stop at
    // kPlayableMaps. The lookups further down have to use the same two limits.
    for (int i = 0; i < Catalogue::kMapRows; ++i) {
        arrMapName[i] = Catalogue::kMapNames[i];
        arrMapDescription[i] = Catalogue::kMapDescriptions[i];
    }
    colors = Catalogue::kPlayerColors;
    for (int i = 0; i < Catalogue::kEnemies; ++i) enemyNames[i] = Catalogue::kEnemyNames[i];
    enemyVehicles = Catalogue::kEnemyVehicles;
    enemyColors = Catalogue::kEnemyColors;
}

GameController* GameController::Instance() { return s.Instance; }

// Searches by tag instead of reading s.Instance, so the answer does not depend on which controller
// registered last. Callers must be ready for nullptr.
GameController* GameController::FindInScene() {
    eng::GameObject* object = eng::FindWithTag("GameController");
    return object ? object->GetComponent<GameController>() : nullptr;
}

// Replacing the whole struct also drops the run-only player name and the flags saying the lock
// tables are loaded. The preference store is not touched, so a test that needs empty preferences
// has to clear them separately.
void GameController::ResetClassStateForTests() {
    s = ClassState{};
    // These statics belong to other classes and are not part of `s`, so each needs its own line.
    // The pointers are only set to null; the objects they pointed to are not destroyed here.
    GameMusic::s_Instance = nullptr;
    GameMusic::m_ClipNumber = 0;
    Persistent::s_Instance = nullptr;
}

void GameController::OnCreate() {
    // The latest controller wins, even if an earlier one is still alive; OnDestroy is written with
    // that overlap in mind.
    s.Instance = this;
    // A scene entered from a paused one (the options panel of a race) must run.
    eng::Time::SetTimeScale(1.0f);
    // Fuel and pedals live in `s` and survive the scene change. Without these resets a pedal held
    // as the last scene ended would still count as pressed, and the tank would start at its old
    // level.
    RestoreFuel();
    s.isGasPressed = false;
    s.isBrakePressed = false;
    // Called for their side effect of refreshing the cached fields; the results are dropped.
    // Afterwards VehicleID() and VehicleName() can be read without going to the store. A vehicle
    // id set only through the plain VehicleID(value) is overwritten here when the next scene is
    // created.
    GetPlayerName();
    GetPlayerCoin();
    GetVehicleID();
    GetVehicleName();
}

void GameController::OnStart() {
    eng::Platform::KeepScreenAwake(eng::Engine::Current().ActiveScene().BuildIndex() !=
                                   Catalogue::kFirstSceneBuildIndex);
}

// Instance would otherwise dangle between the end of this scene and the next controller's
// creation step; readers see "no controller" instead.
void GameController::OnDestroy() {
    // If the next scene's controller has already registered, Instance points to that one, and
    // clearing it unconditionally would leave the new scene without a controller.
    if (s.Instance == this) s.Instance = nullptr;
}

// --- Profile ---------------------------------------------------------------------------------

std::string GameController::PlayerName() { return GetPlayerName(); }
void GameController::PlayerName(std::string value) { SetPlayerName(std::move(value)); }
// An empty string marks "no override", so passing one cancels an earlier run name.
void GameController::PlayerNameForThisRun(std::string name) { s.m_RunPlayerName = std::move(name); }
bool GameController::HasPlayerNameForThisRun() { return !s.m_RunPlayerName.empty(); }
// Looks in order at the run-only name, the stored name and the fallback "Player". The fallback
// goes into the field but is not written back, so the store still tells that no name was chosen.
std::string GameController::GetPlayerName() {
    if (!s.m_RunPlayerName.empty()) return s.m_PlayerName = s.m_RunPlayerName;
    s.m_PlayerName = Prefs().GetString("playerName");
    if (s.m_PlayerName.empty()) s.m_PlayerName = "Player";
    return s.m_PlayerName;
}
// The run name has to be cleared, as GetPlayerName would otherwise keep returning it and hide the
// new name. An empty name is stored as empty and turns into "Player" on the next get.
void GameController::SetPlayerName(std::string p_userName) {
    s.m_RunPlayerName.clear();
    s.m_PlayerName = std::move(p_userName);
    Prefs().SetString("playerName", s.m_PlayerName);
}

int GameController::PlayerCoin() { return GetPlayerCoin(); }
void GameController::PlayerCoin(int value) { SetPlayerCoin(value); }
int GameController::GetPlayerCoin() { return s.m_PlayerCoin = PreferenceKeys::ReadInt(PreferenceKeys::kPlayerCoin); }
void GameController::SetPlayerCoin(int p_PlayerCoin) { WriteInt("playerCoin", s.m_PlayerCoin, p_PlayerCoin); }
std::string GameController::PlayerCoinToString() { return FormatThousands(GetPlayerCoin()); }

int GameController::TotalAvatar() { return s.m_TotalAvatar; }
void GameController::TotalAvatar(int value) { s.m_TotalAvatar = value; }

int GameController::PlayerAvatar() { return GetPlayerAvatar(); }
void GameController::PlayerAvatar(int value) { SetPlayerAvatar(value); }
int GameController::GetPlayerAvatar() {
    return s.m_PlayerAvatar = PreferenceKeys::ReadInt(PreferenceKeys::kPlayerAvatar);
}
void GameController::SetPlayerAvatar(int p_PlayerAvatar) {
    WriteInt("playerAvatar", s.m_PlayerAvatar, p_PlayerAvatar);
}

// The field is overwritten from the stored index on every read, so a colour set from outside the
// table lasts only until this is called and then becomes colour 0.
eng::Color GameController::PlayerColor() {
    s.m_PlayerColor = Catalogue::kPlayerColors[StoredColorIndex()];
    return s.m_PlayerColor;
}
void GameController::PlayerColor(eng::Color value) {
    s.m_PlayerColor = value;
    // Doubles as the result when nothing matches. With duplicate table entries the lowest index
    // would win, because the loop stops at the first match.
    int index = 0;
    for (int i = 0; i < Catalogue::kColors; ++i) {
        if (SameColor(Catalogue::kPlayerColors[i], value)) {
            index = i;
            break;
        }
    }
    Prefs().SetInt("playerColor", index);
}
// Steps from the stored index, not from the colour in the field. With six colours, index 5 gives
// (5 + 1) % 6 = 0. After an off-table colour was set, the stored index is 0, so the next colour is
// entry 1.
void GameController::SetNextPlayerColor() {
    const int index = (StoredColorIndex() + 1) % Catalogue::kColors;
    Prefs().SetInt("playerColor", index);
    s.m_PlayerColor = Catalogue::kPlayerColors[index];
}

int GameController::RewardedValue() { return s.m_RewardedValue; }
void GameController::RewardedValue(int value) { s.m_RewardedValue = value; }

// --- Multiplayer game ------------------------------------------------------------------------

bool GameController::IsMultiplayer() { return s.isMultiplayer; }
void GameController::IsMultiplayer(bool value) { s.isMultiplayer = value; }
int GameController::OtherPlayerCounter() { return s.m_OtherPlayerCounter; }
void GameController::OtherPlayerCounter(int value) { s.m_OtherPlayerCounter = value; }
// Returns a reference into `s`, so a caller holding it sees later changes. Copy the string if the
// old value must be kept.
const std::string& GameController::PlayerId() { return s.m_PlayerId; }
void GameController::PlayerId(std::string value) { s.m_PlayerId = std::move(value); }
bool GameController::IsStopConnection() { return s.isStopConnection; }
void GameController::IsStopConnection(bool value) { s.isStopConnection = value; }
const std::string& GameController::ServerAddress() { return s.m_ServerAddress; }
void GameController::ServerAddress(std::string value) { s.m_ServerAddress = std::move(value); }
std::string GameController::HostAddress() { return GetHostAddress(); }
void GameController::HostAddress(std::string value) { SetHostAddress(std::move(value)); }
std::string GameController::GetHostAddress() {
    s.m_HostAddress = Prefs().GetString("hostAddress");
    // A text longer than the limit is dropped whole, since a shortened address would name a
    // different host. One of exactly the limit is kept, and the stored text itself is left as it
    // is.
    if (s.m_HostAddress.size() > PreferenceKeys::kMaxHostAddress) s.m_HostAddress.clear();
    return s.m_HostAddress;
}
void GameController::SetHostAddress(std::string p_HostAddress) {
    s.m_HostAddress = std::move(p_HostAddress);
    Prefs().SetString("hostAddress", s.m_HostAddress);
}
bool GameController::IsRespawnRequested() { return s.m_IsRespawnRequested; }
void GameController::IsRespawnRequested(bool value) { s.m_IsRespawnRequested = value; }
bool GameController::IsRaceSync() { return s.isRaceSync; }
void GameController::IsRaceSync(bool value) { s.isRaceSync = value; }
double GameController::RaceSyncLateSec() { return s.raceSyncLateSec; }
void GameController::RaceSyncLateSec(double value) { s.raceSyncLateSec = value; }
double GameController::RaceClockStartSec() { return s.raceClockStartSec; }
void GameController::RaceClockStartSec(double value) { s.raceClockStartSec = value; }

// --- Race setup ------------------------------------------------------------------------------

int GameController::TotalEnemies() { return s.intTotalEnemies; }
void GameController::TotalEnemies(int value) { s.intTotalEnemies = value; }
int GameController::EnemyLevel() { return s.intEnemyLevel; }
void GameController::EnemyLevel(int value) { s.intEnemyLevel = value; }
int GameController::MapIdx() { return GetMapIdx(); }
void GameController::MapIdx(int value) { SetMapIdx(value); }
int GameController::GetMapIdx() { return s.m_MapIdx = PreferenceKeys::ReadInt(PreferenceKeys::kMapIdx); }
void GameController::SetMapIdx(int p_idx) { WriteInt("mapIdx", s.m_MapIdx, p_idx); }
int GameController::MapDistance() { return s.m_MapDistance; }
void GameController::MapDistance(int value) { s.m_MapDistance = value; }
int GameController::VehicleID() { return s.m_VehicleID; }
void GameController::VehicleID(int value) { s.m_VehicleID = value; }
int GameController::GetVehicleID() { return s.m_VehicleID = PreferenceKeys::ReadInt(PreferenceKeys::kVehicleID); }
void GameController::SetVehicleID(int p_VehicleID) { WriteInt("vehicleID", s.m_VehicleID, p_VehicleID); }
const std::string& GameController::VehicleName() { return s.m_VehicleName; }
void GameController::VehicleName(std::string value) { s.m_VehicleName = std::move(value); }
// Unlike GetPlayerName, an empty stored name does not replace the field: a name set through the
// plain VehicleName(value) survives this call as long as nothing is stored.
std::string GameController::GetVehicleName() {
    std::string stored = Prefs().GetString("vehicleName");
    if (!stored.empty()) s.m_VehicleName = std::move(stored);
    return s.m_VehicleName;
}
void GameController::SetVehicleName(std::string p_VehicleName) {
    s.m_VehicleName = std::move(p_VehicleName);
    Prefs().SetString("vehicleName", s.m_VehicleName);
}
bool GameController::IsMapChanged() { return s.isMapChanged; }
void GameController::IsMapChanged(bool value) { s.isMapChanged = value; }
bool GameController::IsMapHostChanged() { return s.isMapHostChanged; }
void GameController::IsMapHostChanged(bool value) { s.isMapHostChanged = value; }
bool GameController::IsVehicleChanged() { return s.isVehicleChanged; }
void GameController::IsVehicleChanged(bool value) { s.isVehicleChanged = value; }
bool GameController::IsVehiclePrefabChanged() { return s.isVehiclePrefabChanged; }
void GameController::IsVehiclePrefabChanged(bool value) { s.isVehiclePrefabChanged = value; }

// --- Race state ------------------------------------------------------------------------------

int GameController::StartCountdown() { return s.intStartCountdown; }
void GameController::StartCountdown(int value) { s.intStartCountdown = value; }
bool GameController::IsRaceStarted() { return s.isRaceStarted; }
// OnCreate does not reset this flag or the race results around it, such as rank, distance and
// collected coins. Race setup must assign them, or a new race begins with the values of the last
// one.
void GameController::IsRaceStarted(bool value) { s.isRaceStarted = value; }
bool GameController::IsRaceCompleted() { return s.isRaceCompleted; }
void GameController::IsRaceCompleted(bool value) { s.isRaceCompleted = value; }
float GameController::RaceTime() { return s.fRaceTime; }
void GameController::RaceTime(float value) { s.fRaceTime = value; }
float GameController::PlayerTime() { return s.fPlayerTime; }
void GameController::PlayerTime(float value) { s.fPlayerTime = value; }
int GameController::PlayerRank() { return s.intPlayerRank; }
void GameController::PlayerRank(int value) { s.intPlayerRank = value; }
int GameController::CoinCollected() { return s.intCoinCollected; }
void GameController::CoinCollected(int value) { s.intCoinCollected = value; }
int GameController::TotalBroken() { return s.intTotalBroken; }
void GameController::TotalBroken(int value) { s.intTotalBroken = value; }
int GameController::TotalRefuel() { return s.intTotalRefuel; }
void GameController::TotalRefuel(int value) { s.intTotalRefuel = value; }
float GameController::Distance() { return s.fDistance; }
void GameController::Distance(float value) { s.fDistance = value; }
bool GameController::IsGasPressed() { return s.isGasPressed; }
void GameController::IsGasPressed(bool value) { s.isGasPressed = value; }
bool GameController::IsBrakePressed() { return s.isBrakePressed; }
void GameController::IsBrakePressed(bool value) { s.isBrakePressed = value; }
int GameController::SpeedRPM() { return s.intSpeedRPM; }
void GameController::SpeedRPM(int value) { s.intSpeedRPM = value; }
bool GameController::IsTurboActivated() { return s.isTurboActivated; }
void GameController::IsTurboActivated(bool value) { s.isTurboActivated = value; }
float GameController::TurboSpeed() { return s.m_TurboSpeed; }
int GameController::MAX_FUEL() { return s.intMaxFuel; }
int GameController::Fuel() { return s.intFuel; }
void GameController::Fuel(int value) { s.intFuel = value; }
// Tests for zero or less because Fuel(value) accepts negative numbers: using 5 units with 2 left
// gives -3, which also counts as empty.
bool GameController::IsFuelEmpty() { return s.intFuel <= 0; }
void GameController::RestoreFuel() { s.intFuel = s.intMaxFuel; }
bool GameController::IsStopVehicle() { return s.isStopVehicle; }
void GameController::IsStopVehicle(bool value) { s.isStopVehicle = value; }
bool GameController::IsStartVehicle() { return s.isStartVehicle; }
void GameController::IsStartVehicle(bool value) { s.isStartVehicle = value; }
float GameController::BestTime() { return s.m_BestTime; }
void GameController::BestTime(float value) { s.m_BestTime = value; }
// Worked out afresh on each call and not latched, so it turns false again if the distance drops.
// With a 500 metre race, 499.9 is not finished and 500.0 is; a race distance of 0 counts as
// finished at the start.
bool GameController::IsPlayerFinished() { return s.fDistance >= static_cast<float>(s.m_MapDistance); }

// --- Part levels ---------------------------------------------------------------------------

int GameController::Part1Level() { return ReadPartLevel("part1Level", s.m_Part1Level); }
void GameController::Part1Level(int value) { WriteInt("part1Level", s.m_Part1Level, value); }
int GameController::Part2Level() { return ReadPartLevel("part2Level", s.m_Part2Level); }
void GameController::Part2Level(int value) { WriteInt("part2Level", s.m_Part2Level, value); }
int GameController::Part3Level() { return ReadPartLevel("part3Level", s.m_Part3Level); }
void GameController::Part3Level(int value) { WriteInt("part3Level", s.m_Part3Level, value); }
int GameController::Part4Level() { return ReadPartLevel("part4Level", s.m_Part4Level); }
void GameController::Part4Level(int value) { WriteInt("part4Level", s.m_Part4Level, value); }

// --- Sound switches --------------------------------------------------------------------------

bool GameController::IsEnableSound() { return s.isEnableSound; }
// Changes only the switch. Code that wants the running engine sound to follow must also raise
// IsToggleSound.
void GameController::IsEnableSound(bool value) { s.isEnableSound = value; }
bool GameController::IsToggleSound() { return s.isToggleSound; }
void GameController::IsToggleSound(bool value) { s.isToggleSound = value; }
bool GameController::IsEnableMusic() { return s.isEnableMusic; }
void GameController::IsEnableMusic(bool value) { s.isEnableMusic = value; }

// --- Content catalogues ----------------------------------------------------------------------

// The current track is the cached index; one from a damaged store falls back to track 0 rather
// than reading past the tables.
std::string GameController::MapID() const { return GetMapID(s.m_MapIdx); }
// Uses the cached index, which OnCreate does not refresh. It is 0 at start-up and follows the
// stored track only once GetMapIdx() or a setter has run.
std::string GameController::MapName() const { return GetMapName(s.m_MapIdx); }
std::string GameController::MapDescription() const { return GetMapTerrain(s.m_MapIdx); }
std::string GameController::GetMapID(int p_MapIdx) const {
    // The limit here is the number of playable tracks, not the number of rows. For index 9 this
    // gives track 0's id, while GetMapName gives row 9's name, so check the index before pairing
    // the two.
    return arrMapID[Catalogue::IndexOr0(p_MapIdx, Catalogue::kPlayableMaps)];
}
std::string GameController::GetMapName(int p_MapIdx) const {
    return arrMapName[Catalogue::IndexOr0(p_MapIdx, Catalogue::kMapRows)];
}
std::string GameController::GetMapTerrain(int p_MapIdx) const {
    return arrMapDescription[Catalogue::IndexOr0(p_MapIdx, Catalogue::kMapRows)];
}

std::string GameController::VehicleNameOf(int vehicleId) { return std::string(Catalogue::VehicleName(vehicleId)); }
std::string GameController::VehicleTemplateNameOf(int vehicleId) { return Catalogue::VehicleTemplateName(vehicleId); }

std::string GameController::EnemyLevelToString(int p_level) { return std::string(Catalogue::EnemyLevelName(p_level)); }
// The level starts at 0, outside the named levels 1 to 5, so this reads "Easy" until a level is
// set.
std::string GameController::EnemyLevelToString() { return EnemyLevelToString(s.intEnemyLevel); }

// Avatar 0 goes through the stored getter, which also refreshes the cached avatar: with avatar 3
// stored, 0 loads "Sprites/Avatar/3_Head". Other numbers go into the path unchecked.
eng::SpriteRef GameController::LoadAvatarHead(int p_PlayerAvatar) {
    const int avatar = p_PlayerAvatar == 0 ? GetPlayerAvatar() : p_PlayerAvatar;
    return LoadSprite("Sprites/Avatar/" + std::to_string(avatar) + "_Head");
}
eng::SpriteRef GameController::LoadAvatarBody(int p_PlayerAvatar) {
    const int avatar = p_PlayerAvatar == 0 ? GetPlayerAvatar() : p_PlayerAvatar;
    return LoadSprite("Sprites/Avatar/" + std::to_string(avatar) + "_Body");
}

eng::SpriteRef GameController::LoadSprite(std::string_view p_strFilePath) { return eng::Sprites::Load(p_strFilePath); }
eng::AudioClipRef GameController::LoadAudioClip(std::string_view p_strFilePath) {
    return eng::AudioClips::Load(p_strFilePath);
}
const eng::Prefab* GameController::LoadPrefab(std::string_view p_strFilePath) { return eng::Prefabs::Find(p_strFilePath); }

const std::string& GameController::FOLDER_VEHICLES_PREFAB() {
    // Built on the first call, so the folder name can be used even while other static objects are
    // still being initialised. The returned reference stays valid between calls.
    static const std::string folder = "Prefabs/Vehicles/";
    return folder;
}
