#pragma once
// Persistent: keeps the objects under it alive for the whole run. The first one created keeps its
// topmost object across scene loads; a later copy destroys its own object.

#include "engine/core/Component.h"

class Persistent : public eng::Component {
public:
    static Persistent* Instance() { return s_Instance; }

protected:
    void OnCreate() override;
    void OnDestroy() override;

private:
    friend class GameController;  // resets the class-wide state for tests

    static inline Persistent* s_Instance = nullptr;
};
