/*
 * The newest constructed network becomes current; destroying an older one leaves the newer
 * installed.
 */
#include "engine/ads/AdSdk.h"

namespace eng::ads {
namespace {
AdNetwork* g_Current = nullptr;
}

AdNetwork::AdNetwork() { g_Current = this; }

AdNetwork::~AdNetwork() {
    if (g_Current == this) g_Current = nullptr;
}

AdNetwork* AdNetwork::Current() { return g_Current; }

}  // namespace eng::ads
