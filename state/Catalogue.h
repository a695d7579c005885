#pragma once
// The game's fixed content: tracks, vehicles, prices, player colours, the opponent roster, level
// names and the avatar count. Tracks, vehicles and opponents are referred to everywhere by their
// index into these tables.
//
// Row counts are part of the data model: 8 playable tracks (the id table) out of 16 rows in the
// name, description, price and lock tables; 13 vehicles; 20 part price entries; 6 colours; 13
// opponents. The lookups below take any int: an index outside its table gives the entry of index
// 0, so a damaged save can never read outside a table.

#include <array>
#include <string>
#include <string_view>

#include "engine/core/Math.h"

namespace Catalogue {

inline constexpr int kPlayableMaps = 8;
inline constexpr int kMapRows = 16;
inline constexpr int kVehicles = 13;
inline constexpr int kPartPrices = 20;
inline constexpr int kColors = 6;
inline constexpr int kEnemies = 13;
inline constexpr int kTotalAvatar = 8;

// Scene build order: the title, the menu, then one scene per track id.
inline constexpr int kFirstSceneBuildIndex = 0;
inline constexpr int kMainSceneBuildIndex = 1;
constexpr int MapSceneBuildIndex(int mapIdx) { return 2 + mapIdx; }

inline constexpr eng::Color kBlue{0, 0, 1, 1};
inline constexpr eng::Color kGreen{0, 1, 0, 1};
inline constexpr eng::Color kYellow{1, 235.0f / 255.0f, 4.0f / 255.0f, 1};
inline constexpr eng::Color kRed{1, 0, 0, 1};
inline constexpr eng::Color kBlack{0, 0, 0, 1};
inline constexpr eng::Color kMagenta{1, 0, 1, 1};

// The player colour table; the stored colour index points into it.
inline constexpr std::array<eng::Color, kColors> kPlayerColors{kBlue, kGreen, kYellow, kRed, kBlack, kMagenta};

// Track ids: each is the name of the track's scene and of its picture under "Sprites/Maps/".
inline constexpr std::array<std::string_view, kPlayableMaps> kMapIds{
    "Map_1", "Map_2", "Map_3", "Map_4", "Map_5", "Map_6", "Map_7", "Map_8"};

inline constexpr std::array<std::string_view, kMapRows> kMapNames{
    "City",  "Beach",  "Desert", "Mountain", "Playground", "Snowland", "Cave",    "Space",
    "Forest", "Island", "Castle", "Block",   "Jungle",     "Rocky",    "Fantasy", "Sun"};

inline constexpr std::array<std::string_view, kMapRows> kMapDescriptions{
    "The easiest racing track for beginners.",
    "Experience a racing track along the beautiful beach.",
    "It is easy to tired while racing at the hot desert area.",
    "The mountain track is a challenge for a professional racer.",
    "Race and play together with fun.",
    "Let's race on the land of ice and snow.",
    "Dark and scary in the cave.",
    "Adventure to the space.",
    "", "", "", "", "", "", "", ""};

inline constexpr std::array<int, kMapRows> kMapsPrice{500,   1000,  5000,  10000, 15000, 20000, 25000, 30000,
                                                      35000, 40000, 45000, 50000, 55000, 60000, 65000, 70000};

// Display names; without their spaces they name the garage picture ("Sprites/Garage/") and the
// object template ("Prefabs/Vehicles/") of each vehicle.
inline constexpr std::array<std::string_view, kVehicles> kVehicleNames{
    "Mini Car",  "Beach Buggy", "Pickup Truck", "Rally Car",  "Jeep",      "Muscle Car", "Monster Truck",
    "Sports Car", "Hot Rod",    "Dune Raider",  "Race Car",   "Super Car", "Moon Rover"};

inline constexpr std::array<int, kVehicles> kVehiclesPrice{500,   1000,  5000,  10000, 15000, 20000, 25000,
                                                           30000, 35000, 40000, 50000, 60000, 80000};

// Entry k is the price of raising a part from level k + 1 to k + 2.
inline constexpr std::array<int, kPartPrices> kPartsPrice{500,   1000,  3000,  5000,  8000,  10000, 15000,
                                                          20000, 25000, 30000, 35000, 40000, 45000, 50000,
                                                          55000, 60000, 65000, 70000, 75000, 80000};

// The opponent roster: name, vehicle number and colour, paired by index.
inline constexpr std::array<std::string_view, kEnemies> kEnemyNames{
    "John", "Clair", "Brian", "Ken", "Felicia", "Sean", "Hana", "Billy", "Clark", "Steve", "Frank", "Julia", "Paula"};
inline constexpr std::array<int, kEnemies> kEnemyVehicles{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 4, 6};
inline constexpr std::array<eng::Color, kEnemies> kEnemyColors{kBlue,  kRed,    kGreen, kMagenta, kYellow,
                                                               kBlue,  kRed,    kGreen, kBlack,   kBlue,
                                                               kYellow, kGreen, kMagenta};

inline constexpr std::array<std::string_view, 6> kEnemyLevelNames{"Easy",   "Normal",      "Hard",
                                                                  "Master", "Grandmaster", "Legend"};

// The index itself when it lies in 0..count-1, else 0.
constexpr int IndexOr0(int index, int count) { return index >= 0 && index < count ? index : 0; }

// Track id, name and description; indices outside the table give track 0's entry.
std::string_view MapId(int mapIdx);
std::string_view MapName(int mapIdx);
std::string_view MapDescription(int mapIdx);
int MapPrice(int mapIdx);

// Vehicle display name, and the same without spaces (its picture and template name); numbers
// outside 0..12 give vehicle 0's entry.
std::string_view VehicleName(int vehicleId);
std::string VehicleTemplateName(int vehicleId);
int VehiclePrice(int vehicleId);

// The price of the next upgrade of a part at this level: entry level - 1, held to 0..19.
int PartPriceForLevel(int level);

// "Monster Truck" -> "MonsterTruck": a display name as it names pictures and templates.
std::string NameWithoutSpaces(std::string_view name);

// The text of an opponent level; any level outside 1..5 gives "Easy".
std::string_view EnemyLevelName(int level);

}  // namespace Catalogue
