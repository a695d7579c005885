/*
 * Holds one layer order for the whole program and turns layer names into positions by searching it
 * from the back. Changing the order changes later IndexOf results, so positions should not be kept
 * across a SetOrder or ResetOrder.
 */
#include "engine/render/DrawLayers.h"

#include <algorithm>
#include <set>

#include "engine/core/Log.h"

namespace eng::DrawLayers {
namespace {

std::vector<std::string> DefaultOrder() {
    std::vector<std::string> order{"Background", "Default", "Track", "Player"};
    for (int i = 1; i <= 10; ++i) order.push_back("Enemy" + std::to_string(i));
    order.push_back("Foreground");
    return order;
}

std::vector<std::string>& Current() {
    static std::vector<std::string> order = DefaultOrder();
    return order;
}

// Names already logged. A new order does not clear them, so each is reported once per run.
std::set<std::string, std::less<>>& Reported() {
    static std::set<std::string, std::less<>> reported;
    return reported;
}

}  // namespace

void SetOrder(std::vector<std::string> backToFront) { Current() = std::move(backToFront); }
void ResetOrder() { Current() = DefaultOrder(); }
const std::vector<std::string>& Order() { return Current(); }

// In the default order "Enemy3" gives 6, and an unknown name gives 1, the place of "Default".
int IndexOf(std::string_view layer) {
    const auto& order = Current();
    for (std::size_t i = 0; i < order.size(); ++i)
        if (order[i] == layer) return static_cast<int>(i);
    if (layer != "Default" && !Reported().contains(layer)) {
        Reported().emplace(layer);
        Log::Error("draw layer '" + std::string(layer) + "' is not in the layer order; drawn with \"Default\"");
    }
    for (std::size_t i = 0; i < order.size(); ++i)
        if (order[i] == "Default") return static_cast<int>(i);
    // Reached when the order has no "Default" either, or is empty.
    return 0;
}

}  // namespace eng::DrawLayers
