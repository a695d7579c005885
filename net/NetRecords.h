#pragma once
// Every payload of the game, write and read side by side: the replicated variables of each
// networked class in wire order with their encodings and change bits, the call identifiers
// with their argument encodings, and the kick message.
//
// A record struct holds a class's replicated variables. Write(writer, record, mask, initial):
// the initial record is every variable in table order with no mask; the delta record is the mask
// (packed unsigned) and then the variables whose bits are set, in table order; with no bit set,
// the mask alone. It returns whether there was anything to send. Read(reader, record, mask,
// initial) reads the same bytes into record and sets mask to the variables read (every bit for
// an initial record); false when the bytes are malformed, and then record is untouched. The
// owning component applies the values: through its change hooks (delta on a client) or by
// storing them (initial, and variables without hooks).
//
// Integers travel as the packed unsigned form of their 32-bit pattern.

#include <cstdint>
#include <string>

#include "engine/core/Math.h"
#include "engine/network/NetBuffer.h"

namespace NetRecords {

// --- Call identifiers -----------------------------------------------------------------------
inline constexpr std::uint32_t kCmdInitEnemySpeed = 0x8AC97DF7;     // VehicleController, no arguments
inline constexpr std::uint32_t kCmdColorChange = 0x97D4B7FC;        // LobbyPlayer, no arguments
inline constexpr std::uint32_t kCmdAvatarChanged = 0x4DBAF3E4;      // LobbyPlayer: avatar (packed)
inline constexpr std::uint32_t kCmdNameChanged = 0xAF9E7CB2;        // LobbyPlayer: name (string)
inline constexpr std::uint32_t kCmdPlayerIdChanged = 0x52976DC1;    // LobbyPlayer: id (string)
inline constexpr std::uint32_t kCmdVehicleChanged = 0x8B011A3F;     // LobbyPlayer: player id, vehicle id
inline constexpr std::uint32_t kRpcUpdateCountdown = 0x122A375B;    // LobbyPlayer: seconds (packed)
inline constexpr std::uint32_t kRpcUpdateRemoveButton = 0x2AF92F6C; // LobbyPlayer, no arguments

// The lobby's kick message: no payload.
inline constexpr std::uint16_t kMsgKicked = 48;

// Class names for the consistency check of networked classes.
inline constexpr const char* kVehicleControllerClass = "VehicleController";
inline constexpr const char* kLobbyPlayerClass = "LobbyPlayer";
// Registers both, in this order; called once at start on every device.
void RegisterClasses();

// --- Records --------------------------------------------------------------------------------

// VehicleController: movement (float, 1), rotation (float, 2). No hooks.
struct VehicleControllerRecord {
    static constexpr std::uint32_t kMovementBit = 1;
    static constexpr std::uint32_t kRotationBit = 2;
    static constexpr std::uint32_t kAll = 3;
    float movement = 0.0f;
    float rotation = 0.0f;
};
bool Write(eng::NetWriter& w, const VehicleControllerRecord& r, std::uint32_t mask, bool initial);
[[nodiscard]] bool Read(eng::NetReader& in, VehicleControllerRecord& r, std::uint32_t& mask, bool initial);

// PlayerInfo: rank (packed, 1), avatar (packed, 2), colour (4), id (string, 8), name (string, 16),
// time (float, 32), distance (float, 64), finish flag (bool, 128). No hooks.
struct PlayerInfoRecord {
    static constexpr std::uint32_t kRankBit = 1;
    static constexpr std::uint32_t kAvatarBit = 2;
    static constexpr std::uint32_t kColorBit = 4;
    static constexpr std::uint32_t kIdBit = 8;
    static constexpr std::uint32_t kNameBit = 16;
    static constexpr std::uint32_t kTimeBit = 32;
    static constexpr std::uint32_t kDistanceBit = 64;
    static constexpr std::uint32_t kFinishBit = 128;
    static constexpr std::uint32_t kAll = 255;
    int playerRank = 1;
    int playerAvatar = 0;
    eng::Color playerColor{0.0f, 0.0f, 1.0f, 1.0f};
    std::string playerId = "Player1";
    std::string playerName = "Player";
    float playerTime = 0.0f;
    float playerDistance = 0.0f;
    bool isPlayerFinish = false;
};
bool Write(eng::NetWriter& w, const PlayerInfoRecord& r, std::uint32_t mask, bool initial);
[[nodiscard]] bool Read(eng::NetReader& in, PlayerInfoRecord& r, std::uint32_t& mask, bool initial);

// GameManagerOnline: serverTime (float, 1). No hooks.
struct GameManagerOnlineRecord {
    static constexpr std::uint32_t kServerTimeBit = 1;
    static constexpr std::uint32_t kAll = 1;
    float serverTime = 0.0f;
};
bool Write(eng::NetWriter& w, const GameManagerOnlineRecord& r, std::uint32_t mask, bool initial);
[[nodiscard]] bool Read(eng::NetReader& in, GameManagerOnlineRecord& r, std::uint32_t& mask, bool initial);

// MenuUIOnline: iMapDistance (1, OnHookMapDistance), iTotalEnemies (2, OnHookTotalEnemies),
// iEnemyLevel (4, OnHookEnemyLevel), iMapIdx (8, OnHookMapIdx); all packed unsigned.
struct MenuUIOnlineRecord {
    static constexpr std::uint32_t kMapDistanceBit = 1;
    static constexpr std::uint32_t kTotalEnemiesBit = 2;
    static constexpr std::uint32_t kEnemyLevelBit = 4;
    static constexpr std::uint32_t kMapIdxBit = 8;
    static constexpr std::uint32_t kAll = 15;
    int iMapDistance = 0;
    int iTotalEnemies = 0;
    int iEnemyLevel = 0;
    int iMapIdx = 0;
};
bool Write(eng::NetWriter& w, const MenuUIOnlineRecord& r, std::uint32_t mask, bool initial);
[[nodiscard]] bool Read(eng::NetReader& in, MenuUIOnlineRecord& r, std::uint32_t& mask, bool initial);

// LobbyPlayer, the game's part (after the lobby's own part, which NetworkLobbyPlayer writes):
// playerName (string, 1, OnMyName), playerColor (colour, 2, OnMyColor), playerAvatar (packed, 4,
// OnMyAvatar), playerId (string, 8, no hook).
struct LobbyPlayerRecord {
    static constexpr std::uint32_t kNameBit = 1;
    static constexpr std::uint32_t kColorBit = 2;
    static constexpr std::uint32_t kAvatarBit = 4;
    static constexpr std::uint32_t kIdBit = 8;
    static constexpr std::uint32_t kAll = 15;
    std::string playerName;
    eng::Color playerColor = eng::Color::White();
    int playerAvatar = 0;
    std::string playerId;
};
bool Write(eng::NetWriter& w, const LobbyPlayerRecord& r, std::uint32_t mask, bool initial);
[[nodiscard]] bool Read(eng::NetReader& in, LobbyPlayerRecord& r, std::uint32_t& mask, bool initial);

// PlayerSpawner and EnemyController: no replicated variables; their records are empty (the
// NetworkBehaviour defaults).

// --- Call arguments -------------------------------------------------------------------------
// One write and one read per argument list; the reads fail on malformed bytes.
void WriteAvatarArgs(eng::NetWriter& w, int avatar);                // CmdAvatarChanged
[[nodiscard]] bool ReadAvatarArgs(eng::NetReader& in, int& avatar);
void WriteTextArgs(eng::NetWriter& w, const std::string& text);     // CmdNameChanged, CmdPlayerIdChanged
[[nodiscard]] bool ReadTextArgs(eng::NetReader& in, std::string& text);
void WriteVehicleArgs(eng::NetWriter& w, const std::string& playerId, const std::string& vehicleId);  // CmdVehicleChanged
[[nodiscard]] bool ReadVehicleArgs(eng::NetReader& in, std::string& playerId, std::string& vehicleId);
void WriteCountdownArgs(eng::NetWriter& w, int seconds);            // RpcUpdateCountdown (-1 is sent too)
[[nodiscard]] bool ReadCountdownArgs(eng::NetReader& in, int& seconds);

}  // namespace NetRecords
