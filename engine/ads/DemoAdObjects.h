/*
 * An advert moves through a small state machine: a request stamps the time it will be ready, a
 * later Settle turns it into loaded or failed, and Show hands a full-screen or rewarded advert to
 * the network as the cover. The raw network pointer is reached through Network(), which yields
 * null once the shared alive token is gone. Closing is done by the network, which sets the phase
 * back to Idle.
 */
#pragma once
// The demo network's advert objects and creatives; only the network's own files include this.

#include <memory>
#include <string>

#include "engine/ads/DemoAdNetwork.h"
#include "engine/core/Math.h"
#include "engine/core/Time.h"
#include "engine/render/Sprite.h"

namespace eng::ads {

enum class DemoAdPhase { Idle, Loading, Loaded, Failed, Showing };

inline double DemoNow() { return Time::UnscaledNow(); }

// Shared by the three kinds: a request, its delay, and the network it came from.
struct DemoAdState {
    DemoAdPhase phase = DemoAdPhase::Idle;
    double readyAtSec = 0.0;
    std::string unitId;
    std::weak_ptr<int> alive;
    DemoAdNetwork* network = nullptr;

    DemoAdNetwork* Network() const { return alive.expired() ? nullptr : network; }
    // The id comes by value because banners and interstitials pass their own unitId, so the move
    // reads from a copy. A repeated request restarts the delay and gives up an advert already
    // loaded.
    void Request(std::string id) {
        DemoAdNetwork* net = Network();
        if (!net || phase == DemoAdPhase::Showing) return;
        unitId = std::move(id);
        phase = DemoAdPhase::Loading;
        readyAtSec = DemoNow() + net->Def().loadDelaySec;
    }
    // Loading -> Loaded or Failed once the delay is over; true when that happened now.
    bool Settle(bool noFill) {
        // The tiny tolerance keeps rounding in the clock from costing an extra frame: requested at
        // 10.0 with a delay of 1.5, it settles at 11.5.
        if (phase != DemoAdPhase::Loading || DemoNow() + 1e-9 < readyAtSec) return false;
        phase = noFill || unitId.empty() ? DemoAdPhase::Failed : DemoAdPhase::Loaded;
        return true;
    }
};

class DemoBanner final : public BannerView {
public:
    DemoAdState state;
    bool wantsShown = false;
    int creative = 0;

    void LoadAd(const AdRequest&) override { state.Request(state.unitId); }
    void Show() override { wantsShown = true; }
    void Hide() override { wantsShown = false; }
    const std::string& UnitId() const override { return state.unitId; }
    // Show may come before the load ends; the banner then appears once loaded, and a new request
    // hides it until that one settles.
    bool Visible() const { return wantsShown && state.phase == DemoAdPhase::Loaded && state.Network(); }
};

class DemoInterstitial final : public InterstitialAd, public std::enable_shared_from_this<DemoInterstitial> {
public:
    DemoAdState state;

    void LoadAd(const AdRequest&) override { state.Request(state.unitId); }
    bool IsLoaded() const override { return state.phase == DemoAdPhase::Loaded && state.Network(); }
    void Show() override {
        DemoAdNetwork* net = state.Network();
        if (!net || !IsLoaded() || net->IsCoveringScreen()) return;
        state.phase = DemoAdPhase::Showing;
        // The cover shares ownership, so the advert survives its caller letting go; it must
        // already be held by a shared_ptr.
        net->BeginCover(shared_from_this(), DemoAdNetwork::Cover::FullScreen, state.unitId);
    }
    const std::string& UnitId() const override { return state.unitId; }
};

class DemoRewardedVideo final : public RewardedVideoAd, public std::enable_shared_from_this<DemoRewardedVideo> {
public:
    DemoAdState state;
    double clipStartSec = 0.0;
    bool rewarded = false;

    void LoadAd(const AdRequest&, const std::string& unitId) override { state.Request(unitId); }
    bool IsLoaded() const override { return state.phase == DemoAdPhase::Loaded && state.Network(); }
    void Show() override {
        DemoAdNetwork* net = state.Network();
        if (!net || !IsLoaded() || net->IsCoveringScreen()) return;
        state.phase = DemoAdPhase::Showing;
        clipStartSec = DemoNow();
        // An earlier play may have left this true, which would let the main button close the clip
        // at once.
        rewarded = false;
        net->BeginCover(shared_from_this(), DemoAdNetwork::Cover::Rewarded, state.unitId);
    }
};

// One house advert: its texts, pictures and colours (Resources/Ads/HouseAds.json).
struct DemoCreative {
    std::string title = "Crestrun";
    std::string body = "Race over the crests, collect coins, upgrade your ride.";
    std::string banner = "Crestrun: race over the crests";
    std::string action = "PLAY NOW";
    SpriteRef art;
    SpriteRef vehicle;
    Color background = Color::Hex(0x1b1446);
    Color accent = Color::Hex(0xffd23f);
};

}  // namespace eng::ads
