#pragma once
// GameController: the one store of everything the game remembers between scenes and between runs,
// and the service object the other components talk to.
//
// Every scene holds one object tagged "GameController" carrying a GameController and the
// AudioSource its sounds play through. Components reach it either by finding that tag in their
// creation step, or through GameController::Instance() (the controller whose creation step ran
// last; nullptr once that controller's scene has ended and before the next one is created).
//
// State. All game state is class-wide (static) and survives scene loads; it is changed only by
// the operations below. The static accessors can be called on the class or through any
// controller. Per-scene content tables (tracks, opponents, colours) are per instance and rebuilt
// by each scene's constructor. A property is an accessor pair under its own name: PlayerCoin()
// reads, PlayerCoin(value) writes.
//
// Plain accessors touch memory only. Stored accessors (and the Get.../Set... methods that go
// through the store) read their preference key on every get, refreshing the field, which is only a
// cache; every set assigns the field, writes the key and flushes to disk at once. Note the
// asymmetry callers rely on: VehicleID/VehicleName and BestTime are plain, while GetVehicleID(),
// SetVehicleID(), GetVehicleName(), SetVehicleName(), GetBestTime() and SetBestTime() are stored.
//
// Preference keys (a missing key reads as 0, 0.0 or ""):
//   "playerName"       text  empty reads as "Player" (the store keeps the empty text)
//   "playerCoin"       int   coin balance, no bounds
//   "playerAvatar"     int   avatar 1..8; 0 reads as 1
//   "playerColor"      int   index 0..5 into the player colour table
//   "mapIdx"           int   selected track 0..7
//   "vehicleID"        int   selected vehicle 0..12
//   "vehicleName"      text  empty leaves the name in memory ("Mini Car" after start-up)
//   "hostAddress"      text  last host joined
//   "part1Level".."part4Level"        int   0 reads as 1
//   "bestTime_<track>_<distance>"     float 0.0 = no best time yet, e.g. bestTime_2_750
//   "lockedMaps_<1..15>"              int   1 = unlocked
//   "lockedVehicles_<1..12>"          int   1 = unlocked
//   "NoAds", "DateNoAds"              the ad-free day (owned by the ads manager)
// Numbers inside keys are plain decimal. Track 0 and vehicle 0 are always unlocked.

#include <array>
#include <string>
#include <string_view>

#include "engine/audio/AudioClip.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Prefab.h"
#include "engine/render/Sprite.h"
#include "state/Catalogue.h"

namespace eng {
class AudioSource;
class GameObject;
}  // namespace eng

class GameController : public eng::Component {
public:
    using MapLocks = std::array<int, Catalogue::kMapRows>;
    using VehicleLocks = std::array<int, Catalogue::kVehicles>;
    using MapPrices = std::array<int, Catalogue::kMapRows>;
    using VehiclePrices = std::array<int, Catalogue::kVehicles>;
    using PartPrices = std::array<int, Catalogue::kPartPrices>;

    // Builds this scene's content tables.
    GameController();

    static GameController* Instance();
    // The controller on this scene's object tagged "GameController", or nullptr: the lookup
    // components make in their creation step.
    static GameController* FindInScene();

    // Puts every class-wide value back to its start-up value, including the music player's and
    // the keep-alive singletons. Tests only: call it between tests, with no scene running.
    static void ResetClassStateForTests();

    // --- Profile -----------------------------------------------------------------------------
    static std::string PlayerName();  // stored
    static void PlayerName(std::string value);
    static std::string GetPlayerName();
    static void SetPlayerName(std::string p_userName);
    // A name for this run only (--name): read in place of the stored one and never stored; a
    // name the player then sets replaces it.
    static void PlayerNameForThisRun(std::string name);
    static bool HasPlayerNameForThisRun();

    static int PlayerCoin();  // stored
    static void PlayerCoin(int value);
    static int GetPlayerCoin();
    static void SetPlayerCoin(int p_PlayerCoin);
    // The stored balance for display: "###,###", and "0" for zero.
    static std::string PlayerCoinToString();

    static int TotalAvatar();
    static void TotalAvatar(int value);

    static int PlayerAvatar();  // stored; 0 reads as 1
    static void PlayerAvatar(int value);
    static int GetPlayerAvatar();
    static void SetPlayerAvatar(int p_PlayerAvatar);

    // Stored as an index into the player colour table. A colour that is not in the table stores
    // index 0 while the field keeps the given colour until the next read.
    static eng::Color PlayerColor();
    static void PlayerColor(eng::Color value);
    // The next colour of the table, wrapping from the last to the first.
    static void SetNextPlayerColor();

    static int RewardedValue();
    static void RewardedValue(int value);

    // --- Multiplayer game --------------------------------------------------------------------
    static bool IsMultiplayer();
    static void IsMultiplayer(bool value);
    static int OtherPlayerCounter();
    static void OtherPlayerCounter(int value);
    static const std::string& PlayerId();
    static void PlayerId(std::string value);
    static bool IsStopConnection();
    static void IsStopConnection(bool value);
    static const std::string& ServerAddress();
    static void ServerAddress(std::string value);
    static std::string HostAddress();  // stored
    static void HostAddress(std::string value);
    static std::string GetHostAddress();
    static void SetHostAddress(std::string p_HostAddress);
    static bool IsRespawnRequested();
    static void IsRespawnRequested(bool value);
    static bool IsRaceSync();
    static void IsRaceSync(bool value);
    // A multiplayer race's count began this long before the frame that saw the sync (the shared
    // moment fell inside the frame before); the countdown is that much shorter.
    static double RaceSyncLateSec();
    static void RaceSyncLateSec(double value);
    // Scene time at which the race clock read 0 (the countdown's exact end).
    static double RaceClockStartSec();
    static void RaceClockStartSec(double value);

    // --- Race setup --------------------------------------------------------------------------
    static int TotalEnemies();
    static void TotalEnemies(int value);
    static int EnemyLevel();
    static void EnemyLevel(int value);
    static int MapIdx();  // stored
    static void MapIdx(int value);
    static int GetMapIdx();
    static void SetMapIdx(int p_idx);
    // Race distance in metres (one world unit is one metre).
    static int MapDistance();
    static void MapDistance(int value);
    static int VehicleID();  // plain
    static void VehicleID(int value);
    static int GetVehicleID();  // stored
    static void SetVehicleID(int p_VehicleID);
    static const std::string& VehicleName();  // plain
    static void VehicleName(std::string value);
    static std::string GetVehicleName();  // stored; an empty stored name keeps the one in memory
    static void SetVehicleName(std::string p_VehicleName);
    static bool IsMapChanged();
    static void IsMapChanged(bool value);
    static bool IsMapHostChanged();
    static void IsMapHostChanged(bool value);
    static bool IsVehicleChanged();
    static void IsVehicleChanged(bool value);
    static bool IsVehiclePrefabChanged();
    static void IsVehiclePrefabChanged(bool value);

    // --- Race state --------------------------------------------------------------------------
    static int StartCountdown();
    static void StartCountdown(int value);
    static bool IsRaceStarted();
    static void IsRaceStarted(bool value);
    static bool IsRaceCompleted();
    static void IsRaceCompleted(bool value);
    static float RaceTime();  // seconds since the countdown ended
    static void RaceTime(float value);
    static float PlayerTime();  // the player's time at the finish, seconds
    static void PlayerTime(float value);
    static int PlayerRank();  // 1 for first; 0 while not finished
    static void PlayerRank(int value);
    static int CoinCollected();
    static void CoinCollected(int value);
    static int TotalBroken();
    static void TotalBroken(int value);
    static int TotalRefuel();
    static void TotalRefuel(int value);
    static float Distance();  // the player's distance along the track, metres
    static void Distance(float value);
    static bool IsGasPressed();
    static void IsGasPressed(bool value);
    static bool IsBrakePressed();
    static void IsBrakePressed(bool value);
    static int SpeedRPM();
    static void SpeedRPM(int value);
    static bool IsTurboActivated();
    static void IsTurboActivated(bool value);
    static float TurboSpeed();
    static int MAX_FUEL();
    // Takes any value; callers that add fuel cap the sum at MAX_FUEL().
    static int Fuel();
    static void Fuel(int value);
    static bool IsFuelEmpty();
    static void RestoreFuel();
    static bool IsStopVehicle();
    static void IsStopVehicle(bool value);
    static bool IsStartVehicle();
    static void IsStartVehicle(bool value);
    static float BestTime();  // plain: the best time last read by GetBestTime()
    static void BestTime(float value);
    // True once the distance has reached the race distance.
    static bool IsPlayerFinished();

    // --- Progression -------------------------------------------------------------------------
    static int Part1Level();  // stored; 0 reads as 1 (engine)
    static void Part1Level(int value);
    static int Part2Level();  // suspension
    static void Part2Level(int value);
    static int Part3Level();  // backup fuel
    static void Part3Level(int value);
    static int Part4Level();  // power turbo
    static void Part4Level(int value);

    // The best time in seconds for the stored track and the current distance; 0 when none.
    static float GetBestTime();
    // Offers a race time: stored when there was none yet or it is strictly faster. BestTime()
    // keeps the old best until the next GetBestTime().
    static void SetBestTime(float p_BestTime);

    // Lock tables: nonzero = unlocked. Each is read from the store once per run, at the first
    // load; afterwards only the unlock operations change it.
    static void LoadLockedMaps();
    static void LoadLockedVehicles();
    // Marks a track or vehicle bought and stores it at once; indices outside the table are ignored.
    static void UnlockMap(int idx);
    static void UnlockVehicle(int idx);
    // Reads both tables from the store again: after a purchase whose write failed was undone.
    static void ReloadLocks();
    static const MapLocks& LockedMaps();
    static void LockedMaps(const MapLocks& value);
    static const VehicleLocks& LockedVehicles();
    static void LockedVehicles(const VehicleLocks& value);
    static const MapPrices& MapsPrice();
    static void MapsPrice(const MapPrices& value);
    static const VehiclePrices& VehiclesPrice();
    static const PartPrices& PartsPrice();

    // --- Sound switches (not stored: every run starts with both on) ---------------------------
    static bool IsEnableSound();
    static void IsEnableSound(bool value);
    // The sound switch just changed; the player's vehicle applies it to its engine and clears it.
    static bool IsToggleSound();
    static void IsToggleSound(bool value);
    static bool IsEnableMusic();
    static void IsEnableMusic(bool value);

    // --- Content catalogues ------------------------------------------------------------------
    // By the current track as cached in memory (these do not read the store).
    std::string MapID() const;
    std::string MapName() const;
    std::string MapDescription() const;
    // By index. Ids exist for tracks 0..7, names and descriptions for 0..15; an index outside
    // gives track 0's entry.
    const std::array<std::string, Catalogue::kPlayableMaps>& GetMapIDs() const { return arrMapID; }
    std::string GetMapID(int p_MapIdx) const;
    std::string GetMapName(int p_MapIdx) const;
    std::string GetMapTerrain(int p_MapIdx) const;

    const std::array<eng::Color, Catalogue::kColors>& Colors() const { return colors; }
    const std::array<std::string, Catalogue::kEnemies>& EnemyNames() const { return enemyNames; }
    const std::array<int, Catalogue::kEnemies>& EnemyVehicles() const { return enemyVehicles; }
    const std::array<eng::Color, Catalogue::kEnemies>& EnemyColors() const { return enemyColors; }

    // Vehicle display names ("Mini Car" for 0) and their picture/template names without spaces
    // ("MiniCar"); numbers outside 0..12 give vehicle 0's.
    static std::string VehicleNameOf(int vehicleId);
    static std::string VehicleTemplateNameOf(int vehicleId);

    // Level 1..5 by name; anything else is "Easy".
    static std::string EnemyLevelToString(int p_level);
    static std::string EnemyLevelToString();

    // "Sprites/Avatar/<n>_Head" / "_Body"; avatar 0 means the stored avatar.
    static eng::SpriteRef LoadAvatarHead(int p_PlayerAvatar);
    static eng::SpriteRef LoadAvatarBody(int p_PlayerAvatar);

    // Assets by resource path ("Sounds/SoundBell", no extension); nothing when absent.
    static eng::SpriteRef LoadSprite(std::string_view p_strFilePath);
    static eng::AudioClipRef LoadAudioClip(std::string_view p_strFilePath);
    static const eng::Prefab* LoadPrefab(std::string_view p_strFilePath);

    static inline const std::string FOLDER_MAPS = "Sprites/Maps/";
    static inline const std::string FOLDER_VEHICLES_FULL = "Sprites/Garage/";
    static inline const std::string FOLDER_VEHICLES_BODY = "Sprites/Vehicles/";
    static const std::string& FOLDER_VEHICLES_PREFAB();
    static inline const std::string FIRST_SCENE = "FirstScene";
    static inline const std::string MAIN_SCENE = "MainScene";
    static inline const std::string APP_NAME = "Crestrun";

    static inline const std::string SOUND_ERROR = "Sounds/SoundError";
    static inline const std::string SOUND_CLING = "Sounds/SoundCling";
    static inline const std::string SOUND_PICKUP = "Sounds/SoundPickup";
    static inline const std::string SOUND_COIN = "Sounds/SoundCollect";
    static inline const std::string SOUND_FUEL = "Sounds/SoundBell";
    static inline const std::string SOUND_WIN = "Sounds/SoundWin";
    static inline const std::string SOUND_LOSE = "Sounds/SoundLose";
    static inline const std::string SOUND_FAIL = "Sounds/SoundFail";
    static inline const std::string SOUND_FINISH = "Sounds/SoundFinish";
    static inline const std::string SOUND_DEAD = "Sounds/SoundDead";
    static inline const std::string SOUND_COUNTDOWN = "Sounds/Countdown";
    static inline const std::string SOUND_COUNTDOWN_START = "Sounds/CountdownStart";
    static inline const std::string SOUND_TURBO = "Sounds/Turbo";
    static inline const std::string SOUND_HAPPY = "Sounds/Happy";
    static inline const std::string SOUND_SAD = "Sounds/Sad";
    static inline const std::string SOUND_UI_OPEN = "Sounds/UI_Open";
    static inline const std::string SOUND_UI_CLOSE = "Sounds/UI_Close";
    static inline const std::string SOUND_UI_SLIDE = "Sounds/UI_Slide";
    static inline const std::string SOUND_UI_SELECT = "Sounds/UI_Select";
    static inline const std::string SOUND_AUDIO_AGH = "Audio/Agh";
    static inline const std::string SOUND_AUDIO_KLOCK = "Audio/Klock";
    static inline const std::string SOUND_AUDIO_TIIT = "Audio/Tiit";
    static inline const std::string SOUND_AUDIO_CRING = "Audio/Cring";
    static inline const std::string SOUND_AUDIO_FAILURE = "Audio/Failure";
    static inline const std::string SOUND_AUDIO_PURCHASE = "Audio/Purchase";
    static inline const std::string SOUND_MUSIC_MENU = "Sounds/MusicMenu";
    static inline const std::string SOUND_MUSIC_PLAY = "Sounds/MusicPlay";
    static inline const std::string SOUND_CAR_START = "Sounds/CarStart";
    static inline const std::string SOUND_CAR_BRAKE = "Sounds/CarBrake";
    static inline const std::string SOUND_CAR_SERVICE = "Sounds/CarService";
    static inline const std::string SOUND_CAR_ENGINE = "Sounds/CarEngine";
    static inline const std::string SOUND_CAR_DROP = "Sounds/CarDrop";

    // --- Scenes ------------------------------------------------------------------------------
    // Loads happen at the end of the frame. Every scene's controller sets the time scale back to
    // 1 and refills the tank when it is created.
    void LoadFirstScene();  // with the panel-open sound
    void LoadMainScene();   // with the panel-open sound
    void StartMainScene(bool p_isMultiplayer);
    // Asks the lobby to close the connection, then goes to the menu.
    void RestartToMainScene();
    // The current track's scene, without a sound.
    void LoadMapScene(bool p_isMultiplayer);
    static void LoadScene(std::string_view scene);
    // The active scene again, by its build index.
    static void ReloadScene();
    static void LoadNextScene();
    static void QuitApplication();

    static void Pause();   // time scale 0
    static void Resume();  // time scale 1

    // Show or hide a panel with its sound; a null panel only plays the sound.
    void OpenPanel(eng::GameObject* panel);
    void ClosePanel(eng::GameObject* panel);

    // --- Sound -------------------------------------------------------------------------------
    // The controller's sounds play through the AudioSource on its own object; without one they
    // are skipped. While sound is off the Play... calls do nothing at all.
    // Once, on top of whatever the source plays.
    void PlaySoundFile(std::string_view p_strFilePath);
    // As the source's clip, replacing what it played.
    void PlaySoundFileX(std::string_view p_strFilePath);
    void PlayAudioClip(const eng::AudioClipRef& myAudioClip);
    // Configures and starts another source: volume held to 0..1, pitch, looping, and the clip from
    // the path unless the path is empty (then the source keeps its clip).
    void PlayAudioSource(std::string_view p_strFilePath, eng::AudioSource* audioSource, float volume, float pitch,
                         bool isLoop);
    bool IsPlayingSound() const;
    void StopSound();

protected:
    // Claims Instance, normal speed, full tank, pedals released, caches refreshed.
    void OnCreate() override;
    // Screen kept awake in every scene but the first.
    void OnStart() override;
    void OnDestroy() override;

private:
    eng::AudioSource* ControllerAudio() const;

    // Class-wide state, one instance for the whole run. Its initial values are the start-up values.
    struct ClassState {
        GameController* Instance = nullptr;

        std::string m_PlayerName = "Player";
        std::string m_RunPlayerName;  // empty: none
        int m_PlayerCoin = 0;
        int m_TotalAvatar = Catalogue::kTotalAvatar;
        int m_PlayerAvatar = 1;
        eng::Color m_PlayerColor = Catalogue::kBlue;
        int m_RewardedValue = 500;

        bool isMultiplayer = false;
        int m_OtherPlayerCounter = 0;
        std::string m_PlayerId = "Player1";
        bool isStopConnection = false;
        std::string m_ServerAddress;
        std::string m_HostAddress;
        bool m_IsRespawnRequested = false;
        bool isRaceSync = false;
        double raceSyncLateSec = 0.0;
        double raceClockStartSec = 0.0;

        int intTotalEnemies = 5;
        int intEnemyLevel = 0;
        int m_MapIdx = 0;
        int m_MapDistance = 500;
        int m_VehicleID = 0;
        std::string m_VehicleName = "Mini Car";
        bool isMapChanged = false;
        bool isMapHostChanged = false;
        bool isVehicleChanged = false;
        bool isVehiclePrefabChanged = false;

        int intStartCountdown = 2;
        bool isRaceStarted = false;
        bool isRaceCompleted = false;
        float fRaceTime = 0.0f;
        float fPlayerTime = 0.0f;
        int intPlayerRank = 0;
        int intCoinCollected = 0;
        int intTotalBroken = 0;
        int intTotalRefuel = 0;
        float fDistance = 0.0f;
        bool isGasPressed = false;
        bool isBrakePressed = false;
        int intSpeedRPM = 0;
        bool isTurboActivated = false;
        float m_TurboSpeed = 500.0f;
        int intMaxFuel = 180;
        int intFuel = 180;
        bool isStopVehicle = false;
        bool isStartVehicle = false;
        float m_BestTime = 0.0f;

        int m_Part1Level = 1;
        int m_Part2Level = 1;
        int m_Part3Level = 1;
        int m_Part4Level = 1;
        MapLocks arrLockedMaps{1};
        bool isLockedMapsLoaded = false;
        MapPrices arrMapsPrice = Catalogue::kMapsPrice;
        VehicleLocks arrLockedVehicles{1};
        bool isLockedVehiclesLoaded = false;
        VehiclePrices arrVehiclesPrice = Catalogue::kVehiclesPrice;
        PartPrices arrPartsPrice = Catalogue::kPartsPrice;

        bool isEnableSound = true;
        bool isToggleSound = false;
        bool isEnableMusic = true;
    };
    static ClassState s;

    // This scene's content, built by the constructor and read-only afterwards.
    std::array<std::string, Catalogue::kPlayableMaps> arrMapID;
    std::array<std::string, Catalogue::kMapRows> arrMapName;
    std::array<std::string, Catalogue::kMapRows> arrMapDescription;
    std::array<eng::Color, Catalogue::kColors> colors;
    std::array<std::string, Catalogue::kEnemies> enemyNames;
    std::array<int, Catalogue::kEnemies> enemyVehicles;
    std::array<eng::Color, Catalogue::kEnemies> enemyColors;
};
