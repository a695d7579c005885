/*
 * Turns the caller's int into a row of the fixed tables, bringing it into range before indexing,
 * so a bad number still yields a real entry.
 */
#include "state/Catalogue.h"

#include <algorithm>

namespace Catalogue {

// Bounded by 8 rows where the name lookup has 16: index 9 gives "Map_1" here but "Island" from
// MapName.
std::string_view MapId(int mapIdx) { return kMapIds[IndexOr0(mapIdx, kPlayableMaps)]; }
std::string_view MapName(int mapIdx) { return kMapNames[IndexOr0(mapIdx, kMapRows)]; }
std::string_view MapDescription(int mapIdx) { return kMapDescriptions[IndexOr0(mapIdx, kMapRows)]; }
int MapPrice(int mapIdx) { return kMapsPrice[IndexOr0(mapIdx, kMapRows)]; }

std::string_view VehicleName(int vehicleId) { return kVehicleNames[IndexOr0(vehicleId, kVehicles)]; }
std::string VehicleTemplateName(int vehicleId) { return NameWithoutSpaces(VehicleName(vehicleId)); }
int VehiclePrice(int vehicleId) { return kVehiclesPrice[IndexOr0(vehicleId, kVehicles)]; }

// In 64 bits: a damaged save's level can be the lowest int, and level - 1 must not wrap.
int PartPriceForLevel(int level) {
    // Level 3 reads entry 2, 3000; level 0 is held to entry 0, 500, and level 25 to entry 19,
    // 80000.
    return kPartsPrice[static_cast<std::size_t>(std::clamp(static_cast<long long>(level) - 1, 0LL, kPartPrices - 1LL))];
}

std::string NameWithoutSpaces(std::string_view name) {
    std::string out;
    out.reserve(name.size());
    for (char c : name)
        if (c != ' ') out.push_back(c);
    return out;
}

std::string_view EnemyLevelName(int level) { return kEnemyLevelNames[level >= 1 && level <= 5 ? level : 0]; }

}  // namespace Catalogue
