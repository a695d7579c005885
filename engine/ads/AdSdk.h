#pragma once
// The advertising SDK as the game sees it: three kinds of advert, each loaded with a plain request
// and shown on demand, and the events that report back.
//
//   kind            made by                          calls                      events
//   banner          AdNetwork::CreateBanner          LoadAd, Show, Hide         loaded, failed
//   full-screen     AdNetwork::CreateInterstitial    LoadAd, IsLoaded, Show     loaded, failed, closed
//   rewarded video  AdNetwork::RewardedVideo         LoadAd, IsLoaded, Show     loaded, failed, reward, closed
//
// Contract the game relies on:
// - Every call and every event happens on the main thread. Events are raised from the network's
//   frame step (the input phase), never from inside the call that caused them, so a handler may
//   call back into the SDK.
// - A full-screen or rewarded advert is used once: after its closed event it is no longer loaded
//   and must be loaded again. Showing one that is not loaded does nothing.
// - The reward event of a rewarded video comes only when the clip has played to its end; a video
//   closed before that raises only the closed event. The reward comes before the closed event.
// - While a full-screen or rewarded advert is shown, game time stands still and it takes all input.
// - Advert objects are shared: the game may keep them across scene loads and after the network is
//   gone (their calls then do nothing).
//
// A phone build puts the platform's mobile SDK behind AdNetwork; desktop builds and tests use the
// built-in demo network (DemoAdNetwork.h), which draws the game's own house adverts.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace eng::ads {

// An advert request. The game asks for plain adverts: no targeting options.
struct AdRequest {};

enum class AdPosition { Top, Bottom };

// The banner's size: the smart banner fills the screen's width at a height the network chooses.
struct AdSize {
    bool isSmartBanner = true;
    static constexpr AdSize SmartBanner() { return {}; }
};

// What a network says a watched video is worth. The game decides its own bonus and ignores it.
struct Reward {
    std::string type;
    double amount = 0.0;
};

// A list of handlers for one SDK event. Subscribe returns an id for Unsubscribe.
template <class... Args>
class AdEvent {
public:
    using Handler = std::function<void(Args...)>;

    int Subscribe(Handler handler) {
        m_Handlers.emplace_back(++m_LastId, std::move(handler));
        return m_LastId;
    }
    void Unsubscribe(int id) {
        std::erase_if(m_Handlers, [id](const auto& entry) { return entry.first == id; });
    }
    std::size_t SubscriberCount() const { return m_Handlers.size(); }

    // For networks: calls every handler; handlers added or removed meanwhile wait for the next raise.
    void Raise(const Args&... args) {
        const auto handlers = m_Handlers;
        for (const auto& entry : handlers) entry.second(args...);
    }

private:
    std::vector<std::pair<int, Handler>> m_Handlers;
    int m_LastId = 0;
};

class BannerView {
public:
    virtual ~BannerView() = default;
    virtual void LoadAd(const AdRequest& request) = 0;
    // A banner that has not loaded yet is shown once it has.
    virtual void Show() = 0;
    virtual void Hide() = 0;
    virtual const std::string& UnitId() const = 0;

    AdEvent<> OnAdLoaded;
    AdEvent<> OnAdFailedToLoad;
};

class InterstitialAd {
public:
    virtual ~InterstitialAd() = default;
    virtual void LoadAd(const AdRequest& request) = 0;
    virtual bool IsLoaded() const = 0;
    virtual void Show() = 0;
    virtual const std::string& UnitId() const = 0;

    AdEvent<> OnAdLoaded;
    AdEvent<> OnAdFailedToLoad;
    AdEvent<> OnAdClosed;
};

// The network's one rewarded-video object, shared by every caller; the unit id goes with each load.
class RewardedVideoAd {
public:
    virtual ~RewardedVideoAd() = default;
    virtual void LoadAd(const AdRequest& request, const std::string& unitId) = 0;
    virtual bool IsLoaded() const = 0;
    virtual void Show() = 0;

    AdEvent<> OnAdLoaded;
    AdEvent<> OnAdFailedToLoad;
    AdEvent<Reward> OnAdRewarded;
    AdEvent<> OnAdClosed;
};

// The unit ids a network publishes for development builds: adverts served for them are marked as
// tests and earn nothing.
struct UnitIds {
    std::string banner;
    std::string interstitial;
    std::string rewarded;
};

class AdNetwork {
public:
    virtual ~AdNetwork();

    // The installed network, or nullptr (no adverts at all: every advert simply never loads).
    static AdNetwork* Current();

    virtual std::shared_ptr<BannerView> CreateBanner(const std::string& unitId, AdSize size, AdPosition position) = 0;
    virtual std::shared_ptr<InterstitialAd> CreateInterstitial(const std::string& unitId) = 0;
    virtual std::shared_ptr<RewardedVideoAd> RewardedVideo() = 0;
    virtual UnitIds TestUnitIds() const = 0;
    // A full-screen or rewarded advert covers the screen now.
    virtual bool IsCoveringScreen() const = 0;

protected:
    // A network installs itself for its lifetime.
    AdNetwork();
    AdNetwork(const AdNetwork&) = delete;
    AdNetwork& operator=(const AdNetwork&) = delete;
};

// True while an installed network covers the screen with an advert: game code that must not begin
// behind one (the race's start countdown) waits on it.
inline bool IsAdCoveringScreen() {
    const AdNetwork* network = AdNetwork::Current();
    return network && network->IsCoveringScreen();
}

}  // namespace eng::ads
