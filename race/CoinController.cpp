#include "race/CoinController.h"

#include "engine/core/Engine.h"
#include "engine/physics/Collider.h"
#include "race/PlayerInfo.h"

void CoinController::OnTriggerEnter(eng::Collider& other) {
    eng::GameObject& racer = other.gameObject();
    if (!racer.CompareTag("Player")) return;
    // Only the collider whose own object is the racer counts; a wheel passes through.
    PlayerInfo* info = racer.GetComponent<PlayerInfo>();
    if (!info) return;
    if (info->AddCoin(coinValue)) eng::Destroy(&gameObject());
}
