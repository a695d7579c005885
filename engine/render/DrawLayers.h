#pragma once
// Named draw layers, back to front. World drawables sort by layer, then order in layer, then
// creation order. A scene may set its own order when it is built; the default is
//   "Background", "Default", "Track", "Player", "Enemy1" .. "Enemy10", "Foreground".
// A name that is not in the list draws with "Default" (and is logged once).

#include <string>
#include <string_view>
#include <vector>

namespace eng::DrawLayers {

void SetOrder(std::vector<std::string> backToFront);
void ResetOrder();
const std::vector<std::string>& Order();
// Position of the layer in the order; unknown names get the position of "Default".
int IndexOf(std::string_view layer);

}  // namespace eng::DrawLayers
