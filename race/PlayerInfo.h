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
#include "net/NetRecords.h"

class GameController;

class PlayerInfo : public eng::NetworkBehaviour {
public:
    using Record = NetRecords::PlayerInfoRecord;
    static constexpr std::uint32_t kRankBit = Record::kRankBit;
    static constexpr std::uint32_t kAvatarBit = Record::kAvatarBit;
    static constexpr std::uint32_t kColorBit = Record::kColorBit;
    static constexpr std::uint32_t kIdBit = Record::kIdBit;
    static constexpr std::uint32_t kNameBit = Record::kNameBit;
    static constexpr std::uint32_t kTimeBit = Record::kTimeBit;
    static constexpr std::uint32_t kDistanceBit = Record::kDistanceBit;
    static constexpr std::uint32_t kFinishBit = Record::kFinishBit;

    // Current rank, 1 = leading; fixed once the racer has finished.
    int PlayerRank() const { return record.playerRank; }
    void PlayerRank(int value) { SetReplicated(record.playerRank, value, kRankBit); }
    // Driver picture: 0 = the local profile's (player's vehicle) or the template's own (others).
    int PlayerAvatar() const { return record.playerAvatar; }
    void PlayerAvatar(int value) { SetReplicated(record.playerAvatar, value, kAvatarBit); }
    // Colour of the name and rank labels and of the rank panel row.
    eng::Color PlayerColor() const { return record.playerColor; }
    void PlayerColor(eng::Color value) { SetReplicated(record.playerColor, value, kColorBit); }
    // The lobby player's id, or "Enemy" + roster number for an opponent.
    const std::string& PlayerId() const { return record.playerId; }
    void PlayerId(std::string value) { SetReplicated(record.playerId, value, kIdBit); }
    const std::string& PlayerName() const { return record.playerName; }
    void PlayerName(std::string value) { SetReplicated(record.playerName, value, kNameBit); }
    // Race clock (seconds) at which the racer crossed the line.
    float PlayerTime() const { return record.playerTime; }
    void PlayerTime(float value) { SetReplicated(record.playerTime, value, kTimeBit); }
    // The vehicle's x; exactly the race distance once finished.
    float PlayerDistance() const { return record.playerDistance; }
    void PlayerDistance(float value) { SetReplicated(record.playerDistance, value, kDistanceBit); }
    bool IsPlayerFinish() const { return record.isPlayerFinish; }
    void IsPlayerFinish(bool value) { SetReplicated(record.isPlayerFinish, value, kFinishBit); }

    // Credit a coin pickup to the local player: the race's coins and the stored balance (written
    // at once), with the coin sound. False, crediting nothing, for a vehicle another device owns.
    bool AddCoin(int coinValue);
    // Credit a fuel pickup: the tank rises by fuelValue, capped at a full tank, with the fuel
    // sound. False, crediting nothing, for a vehicle another device owns.
    bool AddFuel(int fuelValue);

    GameController* gameController = nullptr;

    // On a client: the change bits that have arrived from the host so far (a finished racer's
    // initial record counts as its time and finish flag).
    std::uint32_t ReceivedBits() const { return receivedBits; }

    bool OnSerialize(eng::NetWriter& writer, bool initial) override;
    [[nodiscard]] bool OnDeserialize(eng::NetReader& reader, bool initial) override;

protected:
    void OnCreate() override;

private:
    // Another device owns this vehicle in a multiplayer race.
    bool IsRemote() const;

    // The replicated variables, with their start values: rank 1, avatar 0, blue, "Player1",
    // "Player", time 0, distance 0, not finished.
    Record record;
    std::uint32_t receivedBits = 0;
};
