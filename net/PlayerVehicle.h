#pragma once
// PlayerVehicle: the vehicle a connection chose in the lobby, kept by the host's lobby manager.

#include <string>

struct PlayerVehicle {
    std::string playerId;
    std::string vehicleId;  // the vehicle's display name without blanks, as a template name
};
