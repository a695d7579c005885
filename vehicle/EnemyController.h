#pragma once
// EnemyController: a networked marker with no state and no behaviour; all opponent driving lives
// in VehicleController. Its replication record is empty.

#include "engine/network/NetworkBehaviour.h"

class EnemyController : public eng::NetworkBehaviour {
protected:
    void OnStart() override {}
    void OnUpdate() override {}
};
