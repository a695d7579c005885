#pragma once
// The networked-component base: what a game component needs to know about the network, and the
// change mask of its replicated fields.
//
// Roles. A device is in one of three roles: not networked (single player, the default), host
// (server plus its own local client) or client. NetworkSession holds the role; the transport sets
// it when a multiplayer game begins and clears it when the game ends. Without a session every
// question below answers "not networked": IsServer(), IsClient() and IsLocalPlayer() are false.
//
// Ownership. Each networked object is owned by one connection. The transport marks the objects
// owned by this device (SetOwnedHere); IsLocalPlayer() is true for them while a session runs.
//
// Replicated fields. A component keeps each replicated field as a plain member and writes it only
// through SetReplicated(), which stores the value and sets the field's bit in the change mask when
// the value differs. The bits are the field's position in the component's wire order: 1, 2, 4 ...
// The transport reads ChangeMask() to build a delta record and calls ClearChangeMask() after
// sending it. Single player nobody reads the mask, so it has no effect; it is still kept, which
// lets tests check that a write was (or was not) a change.

#include <cstdint>

#include "engine/core/Component.h"

namespace eng {

enum class NetworkRole : std::uint8_t { None, Host, Client };

class NetworkSession {
public:
    static NetworkRole Role() { return s_Role; }
    static bool IsActive() { return s_Role != NetworkRole::None; }
    static bool IsHost() { return s_Role == NetworkRole::Host; }
    // The transport's switch; tests set it to play one device's side.
    static void SetRole(NetworkRole role) { s_Role = role; }

private:
    static inline NetworkRole s_Role = NetworkRole::None;
};

class NetworkBehaviour : public Component {
public:
    // This device is the host (runs the server).
    bool IsServer() const { return NetworkSession::IsHost(); }
    // This device takes part as a client (the host has a local client too).
    bool IsClient() const { return NetworkSession::IsActive(); }
    // This device owns the object (a player's own vehicle).
    bool IsLocalPlayer() const { return NetworkSession::IsActive() && m_OwnedHere; }
    void SetOwnedHere(bool owned) { m_OwnedHere = owned; }

    std::uint32_t ChangeMask() const { return m_ChangeMask; }
    void ClearChangeMask() { m_ChangeMask = 0; }

protected:
    template <class T>
    void SetReplicated(T& field, const T& value, std::uint32_t bit) {
        if (field == value) return;
        field = value;
        m_ChangeMask |= bit;
    }

private:
    bool m_OwnedHere = false;
    std::uint32_t m_ChangeMask = 0;
};

}  // namespace eng
