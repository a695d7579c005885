#pragma once
// NetworkIdentity: the network id of one networked object, its owner and how clients make it.
//
// Put it on the root of every networked object. An object made from a registered template
// (Prefabs::Register) is spawned by the server with NetworkSystem::Spawn and built on each
// client from the same template path. An object that is part of a scene (built by the scene's
// builder on every device) needs nothing more: the system numbers the scene's identities in
// creation order when the scene loads and pairs them up across devices.

#include <cstdint>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Prefab.h"

namespace eng {

using ConnectionId = int;
// No connection: a host-driven object, or an object not yet spawned.
constexpr ConnectionId kNoConnection = -1;
// On the server, the host's own local client.
constexpr ConnectionId kLocalConnection = 0;

class NetworkIdentity final : public Component {
public:
    NetworkIdentity() { UsesFrameSteps(false); }

    std::uint32_t NetId() const { return m_NetId; }
    // Server side: the connection that owns the object (kNoConnection for host-driven ones).
    ConnectionId Owner() const { return m_Owner; }
    // This device owns the object.
    bool IsOwnedHere() const { return m_OwnedHere; }
    // The template the object was made from; empty for a scene object. InstantiateNetworked sets
    // it; an object made another way sets it before it is spawned.
    const std::string& TemplatePath() const { return m_TemplatePath; }
    void TemplatePath(std::string path) { m_TemplatePath = std::move(path); }
    // Position among the scene's networked objects (1, 2 ...); 0 for a spawned one.
    std::uint32_t SceneId() const { return m_SceneId; }
    bool IsSpawned() const { return m_NetId != 0; }

protected:
    void OnDestroy() override;

private:
    friend class NetworkSystem;
    std::uint32_t m_NetId = 0;
    ConnectionId m_Owner = kNoConnection;
    bool m_OwnedHere = false;
    std::string m_TemplatePath;
    std::uint32_t m_SceneId = 0;
    std::int64_t m_LastSendTick = -1;
};

// Instantiate for networked templates: also records the template path in the object's
// NetworkIdentity (adding one when the template has none), ready for NetworkSystem::Spawn.
GameObject& InstantiateNetworked(const Prefab& prefab, Vec3 position, float rotationDeg = 0.0f);

}  // namespace eng
