#pragma once
// The networked-component base: what a game component needs to know about the network, its
// replicated variables and its remote calls. The whole layer is described in NetworkSystem.h.
//
// Roles. A device is in one of three roles: not networked (single player, the default), host
// (server plus its own local client) or client. NetworkSession holds the role; the network
// system sets it when hosting or joining begins and clears it when the game ends. Without a
// session every question below answers "not networked": IsServer(), IsClient() and
// IsLocalPlayer() are false.
//
// Ownership. Each networked object is owned by one connection, or by none (host-driven objects:
// opponents, the race setup panel). IsLocalPlayer() is true on the device whose connection owns
// the object, while a session runs.
//
// Replicated variables. A component keeps each one as a plain member and writes it only through
// its setter, which calls SetReplicated: on the host, a variable with a change hook runs the
// hook first (once: the hook's own call of the setter finds the hook guard set); then the value
// is stored and the variable's bit set in the change mask when it differs. Bits are the
// variable's position in the class's wire order: 1, 2, 4 ... Changes made on a client stay on
// that client; only the server's values travel.
//
// Records. OnSerialize writes the class's record: the initial one (every variable, no mask) or
// the delta one (the mask, then the variables whose bits are set; the mask alone when nothing
// changed) and answers whether it had anything to send. OnDeserialize reads the same record
// back and returns false when the bytes make no sense; the system then drops the message and
// the peer. A class without replicated variables keeps the defaults: an empty record.
//
// Remote calls. Command() is a server command (owner's client -> server), ClientCall() a client
// call (server -> the object on every client). Both name the call by its 32-bit call identifier
// and write its arguments with a callback; the receiving side's handler is registered once per
// call with NetworkCalls (NetworkSystem.h).

#include <cstdint>
#include <functional>
#include <string_view>

#include "engine/core/Component.h"
#include "engine/network/NetBuffer.h"

namespace eng {

class NetworkIdentity;

enum class NetworkRole : std::uint8_t { None, Host, Client };

class NetworkSession {
public:
    static NetworkRole Role() { return s_Role; }
    static bool IsActive() { return s_Role != NetworkRole::None; }
    static bool IsHost() { return s_Role == NetworkRole::Host; }
    // The network system's switch; tests set it to play one device's side.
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
    // This device owns the object (a player's own vehicle or lobby player).
    bool IsLocalPlayer() const { return NetworkSession::IsActive() && m_OwnedHere; }
    void SetOwnedHere(bool owned) { m_OwnedHere = owned; }
    // The object's network identity (nullptr for an object that was never networked).
    NetworkIdentity* Identity() const;
    // Its network id, 0 while it has none.
    std::uint32_t NetId() const;

    std::uint32_t ChangeMask() const { return m_ChangeMask; }
    // Called by the network system after each delta record went out.
    void ClearChangeMask() {
        m_ChangeMask = 0;
        m_LayerDirty = false;
    }
    // Something for the next delta: a game bit or the layer's own part (lobby slot, ready).
    bool HasChanges() const { return m_ChangeMask != 0 || m_LayerDirty; }

    // The class's name on the wire, as the consistency check of networked classes knows it
    // (NetworkCalls::RegisterClass); empty for a class the check leaves out.
    virtual std::string_view NetworkClassName() const { return {}; }

    // The class's record; see the top of this file. Default: empty.
    virtual bool OnSerialize(NetWriter& /*writer*/, bool /*initial*/) { return false; }
    [[nodiscard]] virtual bool OnDeserialize(NetReader& /*reader*/, bool /*initial*/) { return true; }

protected:
    template <class T>
    void SetReplicated(T& field, const T& value, std::uint32_t bit) {
        if (field == value) return;
        field = value;
        m_ChangeMask |= bit;
    }
    // The same for a variable with a change hook; hook(value) must store through the setter.
    template <class T, class Hook>
    void SetReplicated(T& field, const T& value, std::uint32_t bit, Hook&& hook) {
        if (NetworkSession::IsHost() && !m_HookGuard) {
            m_HookGuard = true;
            hook(value);
            m_HookGuard = false;
        }
        SetReplicated(field, value, bit);
    }
    // The layer's own part of the record changed (not a game bit).
    void MarkLayerDirty() { m_LayerDirty = true; }

    // A server command. On a device without an active client it only logs "Command function
    // <name> called on server."; on the host it runs runHere at once and sends nothing;
    // otherwise it sends callId, the network id and writeArgs' bytes to the server.
    void Command(std::uint32_t callId, std::string_view name, const std::function<void(NetWriter&)>& writeArgs,
                 const std::function<void()>& runHere);
    // A client call. Off the server it only logs "RPC Function <name> called on client.";
    // on the server it sends to every client in the object's scene and runs the registered
    // handler on the host's own client.
    void ClientCall(std::uint32_t callId, std::string_view name, const std::function<void(NetWriter&)>& writeArgs);

private:
    bool m_OwnedHere = false;
    bool m_HookGuard = false;
    bool m_LayerDirty = false;
    std::uint32_t m_ChangeMask = 0;
};

}  // namespace eng
