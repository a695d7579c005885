/*
 * Credits pickups to the local player's race state and stored balance, and passes the racer's
 * record to and from the network. Both credit methods refuse first for another device's vehicle,
 * and the caller learns this from the result.
 */
#include "race/PlayerInfo.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/core/Math.h"
#include "state/GameController.h"
#include "state/RaceInputs.h"

void PlayerInfo::OnCreate() {
    if (eng::GameObject* controller = eng::FindWithTag("GameController"))
        gameController = controller->GetComponent<GameController>();
}

bool PlayerInfo::IsRemote() const { return GameController::IsMultiplayer() && !IsLocalPlayer(); }

bool PlayerInfo::AddCoin(int coinValue) {
    if (IsRemote()) return false;
    // The race's count rises in a replay too, unlike the stored balance; both stop at the integer
    // limit instead of wrapping.
    GameController::CoinCollected(eng::SaturatingAdd(GameController::CoinCollected(), coinValue));
    // A replay shows the race again and earns nothing.
    if (!RaceInputs::IsReplaying())
        GameController::SetPlayerCoin(eng::SaturatingAdd(GameController::GetPlayerCoin(), coinValue));
    if (gameController) gameController->PlaySoundFile(GameController::SOUND_COIN);
    return true;
}

bool PlayerInfo::AddFuel(int fuelValue) {
    if (IsRemote()) return false;
    GameController::Fuel(std::min(GameController::Fuel() + fuelValue, GameController::MAX_FUEL()));
    if (gameController) gameController->PlaySoundFile(GameController::SOUND_FUEL);
    return true;
}

bool PlayerInfo::OnSerialize(eng::NetWriter& writer, bool initial) {
    return NetRecords::Write(writer, record, ChangeMask(), initial);
}

bool PlayerInfo::OnDeserialize(eng::NetReader& reader, bool initial) {
    std::uint32_t mask = 0;
    if (!NetRecords::Read(reader, record, mask, initial)) return false;
    // A failed read has returned before this, so its bits are not recorded; bits only accumulate
    // here.
    if (!initial) receivedBits |= mask;
    else if (record.isPlayerFinish) receivedBits |= kTimeBit | kFinishBit;
    return true;
}
