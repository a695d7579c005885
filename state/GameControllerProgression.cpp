// Best times and the lock tables.
#include <string>

#include "engine/resources/PreferenceStore.h"
#include "state/GameController.h"
#include "state/PreferenceKeys.h"

namespace {

eng::PreferenceStore& Prefs() { return eng::PreferenceStore::Global(); }

std::string BestTimeKey() {
    return "bestTime_" + std::to_string(GameController::GetMapIdx()) + "_" +
           std::to_string(GameController::MapDistance());
}

// Entry 0 is never read: it is unlocked from start-up.
template <std::size_t N>
void LoadLocks(std::array<int, N>& locks, bool& loaded, const char* prefix) {
    if (loaded) return;
    for (std::size_t i = 1; i < N; ++i)
        locks[i] = PreferenceKeys::ReadInt(prefix + std::to_string(i), PreferenceKeys::kLock);
    loaded = true;
}

// Negative indices are outside the data model too; ignoring them keeps a bad caller from writing
// outside the table.
template <std::size_t N>
void Unlock(std::array<int, N>& locks, int idx, const char* prefix) {
    if (idx < 0 || idx >= static_cast<int>(N)) return;
    locks[idx] = 1;
    Prefs().SetInt(prefix + std::to_string(idx), 1);
}

}  // namespace

float GameController::GetBestTime() { return s.m_BestTime = PreferenceKeys::ReadBestTime(BestTimeKey()); }

// 0.0 means "no best time yet", so a stored 0.0 is always replaced; so is one that is no time at
// all (NaN, an infinity, a negative time), which could never be beaten. Only a real time is kept.
void GameController::SetBestTime(float p_BestTime) {
    if (!PreferenceKeys::IsGoodBestTime(p_BestTime)) return;
    const float oldBest = GetBestTime();
    if (oldBest == 0.0f || p_BestTime < oldBest) Prefs().SetFloat(BestTimeKey(), p_BestTime);
}

void GameController::LoadLockedMaps() { LoadLocks(s.arrLockedMaps, s.isLockedMapsLoaded, "lockedMaps_"); }
void GameController::LoadLockedVehicles() {
    LoadLocks(s.arrLockedVehicles, s.isLockedVehiclesLoaded, "lockedVehicles_");
}
void GameController::ReloadLocks() {
    s.isLockedMapsLoaded = s.isLockedVehiclesLoaded = false;
    s.arrLockedMaps = MapLocks{};
    s.arrLockedMaps[0] = 1;
    s.arrLockedVehicles = VehicleLocks{};
    s.arrLockedVehicles[0] = 1;
    LoadLockedMaps();
    LoadLockedVehicles();
}
void GameController::UnlockMap(int idx) { Unlock(s.arrLockedMaps, idx, "lockedMaps_"); }
void GameController::UnlockVehicle(int idx) { Unlock(s.arrLockedVehicles, idx, "lockedVehicles_"); }

const GameController::MapLocks& GameController::LockedMaps() { return s.arrLockedMaps; }
void GameController::LockedMaps(const MapLocks& value) { s.arrLockedMaps = value; }
const GameController::VehicleLocks& GameController::LockedVehicles() { return s.arrLockedVehicles; }
void GameController::LockedVehicles(const VehicleLocks& value) { s.arrLockedVehicles = value; }
const GameController::MapPrices& GameController::MapsPrice() { return s.arrMapsPrice; }
void GameController::MapsPrice(const MapPrices& value) { s.arrMapsPrice = value; }
const GameController::VehiclePrices& GameController::VehiclesPrice() { return s.arrVehiclesPrice; }
const GameController::PartPrices& GameController::PartsPrice() { return s.arrPartsPrice; }
