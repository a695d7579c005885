#pragma once
// PlayerInfo: one racer's identity and standing, on every vehicle next to its VehicleController.
//
// The race managers fill it at spawn and re-rank it every frame; the vehicle writes its distance
// and, at the line, its time, full distance and finish flag; labels and the rank panel show it;
// track pickups credit coins and fuel through it (to the local player only).
//
// The eight fields are replicated, in this wire order with these change bits: rank 1, avatar 2,
// colour 4, id 8, name 16, time 32, distance 64, finish flag 128. Every write goes through the
// setter, which marks the bit only when the value changes. In a multiplayer race clients only
// read them; the host's next change overwrites a client's own write. The record is
// NetRecords::PlayerInfoRecord (net/NetRecords.h).

#include <cstdint>
#include <string>

#include "engine/core/Math.h"
#include "engine/network/NetworkBehaviour.h"

class GameController;

class PlayerInfo : public eng::NetworkBehaviour {
public:
    static constexpr std::uint32_t kRankBit = 1;
    static constexpr std::uint32_t kAvatarBit = 2;
    static constexpr std::uint32_t kColorBit = 4;
    static constexpr std::uint32_t kIdBit = 8;
    static constexpr std::uint32_t kNameBit = 16;
    static constexpr std::uint32_t kTimeBit = 32;
    static constexpr std::uint32_t kDistanceBit = 64;
    static constexpr std::uint32_t kFinishBit = 128;

    // Current rank, 1 = leading; fixed once the racer has finished.
    int PlayerRank() const { return playerRank; }
    void PlayerRank(int value) { SetReplicated(playerRank, value, kRankBit); }
    // Driver picture: 0 = the local profile's (player's vehicle) or the template's own (others).
    int PlayerAvatar() const { return playerAvatar; }
    void PlayerAvatar(int value) { SetReplicated(playerAvatar, value, kAvatarBit); }
    // Colour of the name and rank labels and of the rank panel row.
    eng::Color PlayerColor() const { return playerColor; }
    void PlayerColor(eng::Color value) { SetReplicated(playerColor, value, kColorBit); }
    // The lobby player's id, or "Enemy" + roster number for an opponent.
    const std::string& PlayerId() const { return playerId; }
    void PlayerId(std::string value) { SetReplicated(playerId, value, kIdBit); }
    const std::string& PlayerName() const { return playerName; }
    void PlayerName(std::string value) { SetReplicated(playerName, value, kNameBit); }
    // Race clock (seconds) at which the racer crossed the line.
    float PlayerTime() const { return playerTime; }
    void PlayerTime(float value) { SetReplicated(playerTime, value, kTimeBit); }
    // The vehicle's x; exactly the race distance once finished.
    float PlayerDistance() const { return playerDistance; }
    void PlayerDistance(float value) { SetReplicated(playerDistance, value, kDistanceBit); }
    bool IsPlayerFinish() const { return isPlayerFinish; }
    void IsPlayerFinish(bool value) { SetReplicated(isPlayerFinish, value, kFinishBit); }

    // Credit a coin pickup to the local player: the race's coins and the stored balance (written
    // at once), with the coin sound. False, crediting nothing, for a vehicle another device owns.
    bool AddCoin(int coinValue);
    // Credit a fuel pickup: the tank rises by fuelValue, capped at a full tank, with the fuel
    // sound. False, crediting nothing, for a vehicle another device owns.
    bool AddFuel(int fuelValue);

    GameController* gameController = nullptr;

    bool OnSerialize(eng::NetWriter& writer, bool initial) override;
    [[nodiscard]] bool OnDeserialize(eng::NetReader& reader, bool initial) override;

protected:
    void OnCreate() override;

private:
    // Another device owns this vehicle in a multiplayer race.
    bool IsRemote() const;

    int playerRank = 1;
    int playerAvatar = 0;
    eng::Color playerColor{0.0f, 0.0f, 1.0f, 1.0f};
    std::string playerId = "Player1";
    std::string playerName = "Player";
    float playerTime = 0.0f;
    float playerDistance = 0.0f;
    bool isPlayerFinish = false;
};
