/*
 * Writes start values over state that outlives a single test, such as static class members, the
 * global store, the network role and the random sequence.
 */
#include "support/GameReset.h"

#include "ads/AdsManagerScript.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/network/NetworkBehaviour.h"
#include "engine/resources/PreferenceStore.h"
#include "engine/resources/Resources.h"
#include "net/GameManagerOnline.h"
#include "race/GameManagerOffline.h"
#include "scenes/LaunchOptions.h"
#include "state/GameController.h"

void ResetGameForTests(std::uint64_t seed) {
    eng::Resources::SetRoot(CREST_RESOURCES);
    // The switch to memory must come before the wipe, or DeleteAll would empty whichever file was
    // open.
    eng::PreferenceStore::Global().OpenInMemory();
    eng::PreferenceStore::Global().DeleteAll();
    GameController::ResetClassStateForTests();
    AdsManagerScript::ResetClassStateForTests();
    GameManagerOffline::sVehicles.clear();
    GameManagerOnline::sVehicles.clear();
    eng::NetworkSession::SetRole(eng::NetworkRole::None);
    LaunchOptions::Clear();
    eng::Time::SetTimeScale(1.0f);
    eng::Random::Seed(seed);
}
