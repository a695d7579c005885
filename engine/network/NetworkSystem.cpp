/*
 * Runs one device's end of a networked game, as host or as client, over a replaceable transport.
 * Messages are a packed type followed by a body; OnNetworkReceive polls the transport and
 * dispatches them, and OnNetworkSend sends object changes, clock messages and hello copies before
 * it flushes. The host gives objects their net ids, remembers per connection which ids it was
 * sent, and addresses spawns, updates, calls and destroys by that list. A client says hello, gets
 * a session token and becomes ready once it is in the host's scene. When a link goes silent, the
 * host keeps the player's objects under that token for a grace period while the client tries to
 * reconnect.
 */
#include "engine/network/NetworkSystem.h"

#include <algorithm>
#include <cassert>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>
#include <set>

#include "engine/core/Log.h"
#include "engine/core/Prefab.h"
#include "engine/core/Time.h"
#include "engine/platform/Platform.h"

namespace eng {
namespace {

// Set by the constructor and cleared at the end of the destructor. Behaviours and identities reach
// the system through it, so they have to cope with null: a game can run its session role without a
// system.
NetworkSystem* g_Current = nullptr;
// A client sees the server as this connection.
constexpr ConnectionId kServerConnection = 1;

// The map is a local static, so it exists from the first use on, even when a registration runs
// during static initialisation of another source file. One call id can hold several entries, which
// differ in class or in being a command or a client call.
std::map<std::uint32_t, std::vector<NetworkCalls::Entry>>& CallRegistry() {
    static std::map<std::uint32_t, std::vector<NetworkCalls::Entry>> registry;
    return registry;
}

// Names stay in the order they were registered. The hello carries this list and the host compares
// it element by element, so both ends need the same names in the same order when class checking is
// on.
std::vector<std::string>& ClassRegistry() {
    static std::vector<std::string> classes;
    return classes;
}

// Visits behaviours in component order. The state records rely on it: they are written back to
// back with nothing to tell them apart, so host and client must hold the same behaviours in the
// same order.
template <class Fn>
void ForEachBehaviour(GameObject& object, Fn&& fn) {
    for (const auto& c : object.Components())
        if (auto* b = dynamic_cast<NetworkBehaviour*>(c.get())) fn(*b);
}

std::string ConnectionName(ConnectionId connection) { return "connection " + std::to_string(connection); }

// A game id or rejoin token: from the system's entropy, never the game's seeded draws, so that a
// restarted host never hands out its old game's id again.
std::string RandomToken() {
    static std::random_device entropy;
    static const char digits[] = "0123456789abcdef";
    std::string token;
    // Four 32-bit words of eight hex digits each make a token of 32 characters.
    for (int i = 0; i < 4; ++i) {
        std::uint32_t word = entropy();
        // The lowest four bits go first, so the word 0x1234abcd is written as "dcba4321". The
        // order has no meaning, since tokens are just compared for equality.
        for (int k = 0; k < 8; ++k, word >>= 4) token += digits[word & 15u];
    }
    return token;
}

// Upper limit for the id lists in Held and Live messages. Writers cut the list to it and readers
// refuse a larger count, so a bad count cannot make a client reserve a huge list.
constexpr std::uint32_t kMaxListedIds = 4096;

// The calendar clock, for the log lines of a rejoin: several devices' logs line up by it.
std::string ClockStamp() {
    const double now = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    char text[40];
    std::snprintf(text, sizeof text, " (clock %.3f)", now);
    return text;
}

// A client call on this device's own copy of the object.
void RunLocally(std::uint32_t callId, GameObject& object, std::span<const std::uint8_t> args) {
    // Finds the behaviour on the object that answers the call id and feeds it the written
    // arguments, just as if they had come over the network. An id the object has no behaviour for,
    // or one that belongs to a command, is ignored without a log line.
    NetworkBehaviour* behaviour = nullptr;
    const NetworkCalls::Entry* entry = NetworkCalls::Find(callId, object, behaviour);
    if (!entry || entry->isCommand) return;
    NetReader reader(args);
    if (!entry->run(*behaviour, reader)) Log::Error("client call " + entry->name + ": bad arguments");
}

}  // namespace

// --- NetworkBehaviour and NetworkIdentity ---------------------------------------------------

NetworkIdentity* NetworkBehaviour::Identity() const { return gameObject().GetComponent<NetworkIdentity>(); }

// Zero stands for an object that is not spawned or has no identity; real ids are never zero, and
// ClientSpawn refuses one that is.
std::uint32_t NetworkBehaviour::NetId() const {
    const NetworkIdentity* identity = Identity();
    return identity ? identity->NetId() : 0;
}

// Has three outcomes by role: without a session it is logged and dropped, on the host runHere is
// called directly, and on a client the arguments are written and sent. So writeArgs runs on a
// client only, and must not have effects the host would also need.
void NetworkBehaviour::Command(std::uint32_t callId, std::string_view name,
                               const std::function<void(NetWriter&)>& writeArgs, const std::function<void()>& runHere) {
    // The session's role decides, so a device's side can be played without a transport.
    if (!NetworkSession::IsActive()) {
        Log::Error("Command function " + std::string(name) + " called on server.");
        return;
    }
    if (NetworkSession::IsHost()) {
        if (runHere) runHere();
        return;
    }
    NetWriter args;
    if (writeArgs) writeArgs(args);
    if (NetworkSystem* system = NetworkSystem::Current()) system->SendCommand(*this, callId, args.Data());
}

// Runs a call on the clients, the host's own included. With a system, SendClientCall sends it out
// and also runs it here; without one it just runs here, which lets a host role be played with no
// transport.
void NetworkBehaviour::ClientCall(std::uint32_t callId, std::string_view name,
                                  const std::function<void(NetWriter&)>& writeArgs) {
    if (!NetworkSession::IsHost()) {
        Log::Error("RPC Function " + std::string(name) + " called on client.");
        return;
    }
    // The arguments are written even when the call stays on this device, because the handler takes
    // them from a reader in both cases.
    NetWriter args;
    if (writeArgs) writeArgs(args);
    if (NetworkSystem* system = NetworkSystem::Current()) {
        system->SendClientCall(*this, callId, args.Data());
        return;
    }
    RunLocally(callId, gameObject(), args.Data());
}

// Builds an object that Spawn can later send to clients; until Spawn is called they know nothing
// of it. The template is built and the identity, path and placement are set before the object goes
// live, so its start-up code finds them in place.
GameObject& InstantiateNetworked(const Prefab& prefab, Vec3 position, float rotationDeg) {
    Engine& engine = Engine::Current();
    // The object is named after the last part of the path: "Enemies/Bat" gives "Bat", and a path
    // without a slash is used whole.
    const auto slash = prefab.path.rfind('/');
    GameObject& root = engine.CreateObject(slash == std::string::npos ? prefab.path : prefab.path.substr(slash + 1));
    if (prefab.build) prefab.build(root);
    NetworkIdentity* identity = root.GetComponent<NetworkIdentity>();
    if (!identity) identity = &root.AddComponent<NetworkIdentity>();
    // Clients rebuild the object from this path. Spawn refuses an object that has neither a path
    // nor a scene id.
    identity->TemplatePath(prefab.path);
    root.Position(position);
    root.Rotation(rotationDeg);
    if (engine.ActiveScene().IsLive()) engine.GoLive(root);
    return root;
}

// Covers objects that the engine destroys by a way other than Despawn, so that clients still hear
// of it. After a Despawn the net id is already zero and this sends nothing.
void NetworkIdentity::OnDestroy() {
    if (NetworkSystem* system = NetworkSystem::Current()) system->ForgetIdentity(*this);
}

// --- Registries -----------------------------------------------------------------------------

namespace NetworkCalls {
// Registering the same class and kind again under one id replaces the earlier entry, so a repeated
// registration does not leave two handlers behind.
void Register(std::uint32_t callId, Entry entry) {
    auto& entries = CallRegistry()[callId];
    for (Entry& e : entries)
        if (e.classKey == entry.classKey && e.isCommand == entry.isCommand) {
            e = std::move(entry);
            return;
        }
    entries.push_back(std::move(entry));
}

// Entries are asked in registration order and the first whose class is found on the object wins.
// The behaviour is set together with the result: when null is returned it is null too, and when an
// entry is returned it can be dereferenced.
const Entry* Find(std::uint32_t callId, GameObject& object, NetworkBehaviour*& behaviour) {
    behaviour = nullptr;
    const auto it = CallRegistry().find(callId);
    if (it == CallRegistry().end()) return nullptr;
    for (const Entry& e : it->second)
        if ((behaviour = e.find(object))) return &e;
    return nullptr;
}

// Needs no object, so it serves to tell a known call id from an unknown one and to find a name for
// a log line. With several entries under the id it gives the first registered.
const Entry* FindAny(std::uint32_t callId) {
    const auto it = CallRegistry().find(callId);
    return it == CallRegistry().end() || it->second.empty() ? nullptr : &it->second.front();
}

// A name that is already listed is skipped and keeps its first position, as the order is part of
// what the hello compares.
void RegisterClass(std::string name) {
    auto& classes = ClassRegistry();
    if (std::find(classes.begin(), classes.end(), name) == classes.end()) classes.push_back(std::move(name));
}

const std::vector<std::string>& Classes() { return ClassRegistry(); }

// The arguments follow the two ids without a length: they run to the end of the message. A handler
// that reads too few or too many bytes is therefore noticed by the end-of-message check in the
// message handlers.
std::vector<std::uint8_t> CallBody(std::uint32_t callId, std::uint32_t netId, std::span<const std::uint8_t> args) {
    NetWriter w;
    w.PackedUInt(callId);
    w.PackedUInt(netId);
    w.Bytes(args);
    return w.Take();
}
}  // namespace NetworkCalls

// --- The system -----------------------------------------------------------------------------

NetworkSystem::NetworkSystem(Engine& engine, TransportFactory makeTransport)
    : m_Engine(engine), m_MakeTransport(std::move(makeTransport)) {
    assert(!g_Current && "one network system at a time");
    g_Current = this;
    static std::uint64_t serials = 0;
    // Counts up from 1 over the life of the process, so a system made after another was destroyed
    // gets a different serial.
    m_Serial = ++serials;
    // An empty factory means the ENet transport. A caller can pass its own to run the system over
    // something else.
    if (!m_MakeTransport) m_MakeTransport = [] { return MakeEnetTransport(); };
    m_Engine.AddSystem(this);
    // The active scene may have been loaded before this system was added to the engine, in which
    // case OnSceneLoaded would not have numbered it.
    NumberSceneObjects(m_Engine.ActiveScene());
}

// Stops the game first, while the engine still knows the system and Current() still finds it:
// stopping destroys objects and calls back into the game, and both may ask for them.
NetworkSystem::~NetworkSystem() {
    Stop();
    m_Engine.RemoveSystem(this);
    g_Current = nullptr;
}

NetworkSystem* NetworkSystem::Current() { return g_Current; }

// Puts the packed type in front of a body. The receiving handlers read the type back the same way
// and refuse values above 0xFFFF.
std::vector<std::uint8_t> NetworkSystem::Frame(std::uint16_t type, std::span<const std::uint8_t> body) {
    NetWriter w;
    w.PackedUInt(type);
    w.Bytes(body);
    return w.Take();
}

// Nothing of the system is changed until the transport listens, so after a failure the role is
// still None and the game can try again.
TransportResult NetworkSystem::StartHost() {
    if (m_Role != NetworkRole::None) return {NetError::NoResources, "a game is already running"};
    std::unique_ptr<Transport> transport = m_MakeTransport();
    // Room for peers still saying goodbye, so a dropped one does not block the next.
    TransportResult listening = transport->Listen(settings.port, settings.maxConnections + 2);
    if (!listening) {
        Log::Error(listening.message);
        return listening;
    }
    m_Transport = std::move(transport);
    m_Role = NetworkRole::Host;
    m_ClientConnected = true;
    // A new id per hosted game. A client that asks to rejoin sends the id it knew, and a different
    // one tells the host that it means an earlier game.
    m_GameId = RandomToken();
    m_Held.clear();
    m_HostSceneStartSec = m_SceneLoadedSec;
    NetworkSession::SetRole(NetworkRole::Host);
    m_NetworkScene = m_Engine.ActiveScene().Name();
    m_Connections.clear();
    // The host's own player is a connection like the others, but it never sends a hello: its
    // messages are handed straight to the handlers in this process.
    m_Connections[kLocalConnection] = Connection{true, true, {}};
    // The scene's own networked objects are the server's from now on.
    for (auto& [sceneId, identity] : m_SceneObjects) {
        // The net id counter is not reset between games, so objects of a second game in the same
        // process continue the numbering instead of starting over.
        identity->m_NetId = m_NextNetId++;
        m_Objects[identity->m_NetId] = identity;
    }
    // Called last, when the role, the game id and the net ids are in place, so a callback can
    // already spawn objects or send messages.
    if (m_Callbacks) {
        m_Callbacks->OnStartHost();
        m_Callbacks->OnServerConnect(kLocalConnection);
        m_Callbacks->OnClientConnect(kLocalConnection);
        m_Callbacks->OnServerReady(kLocalConnection);
    }
    return {};
}

// Success here means just that the attempt has begun. The session role, the hello and
// OnClientConnect follow in ClientConnected when the transport reports the connection, and a
// failure after this point arrives through ClientFailed.
TransportResult NetworkSystem::StartClient(const std::string& address, std::uint16_t port) {
    if (m_Role != NetworkRole::None) return {NetError::NoResources, "a game is already running"};
    std::unique_ptr<Transport> transport = m_MakeTransport();
    TransportResult connecting = transport->Connect(address, port);
    if (!connecting) {
        Log::Error(connecting.message);
        return connecting;
    }
    m_Transport = std::move(transport);
    // Kept for later rejoin attempts, which connect to the same place again without the game's
    // help.
    m_JoinAddress = address;
    m_JoinPort = port;
    // An empty session makes the hello carry an empty game id and token, which the host reads as a
    // first join.
    m_Session = {};
    m_Role = NetworkRole::Client;
    m_ClientConnected = false;
    return {};
}

// The callback comes between closing and resetting, so the game can still look at its connections
// and objects in it. After the reset the net ids are gone and the spawned objects are destroyed.
void NetworkSystem::StopHost() {
    if (m_Role != NetworkRole::Host) return;
    m_Transport->Close();
    if (m_Callbacks) m_Callbacks->OnStopHost();
    ResetSession();
}

void NetworkSystem::StopClient() {
    if (m_Role != NetworkRole::Client) return;
    // Leaving on purpose is no lost connection: no callback.
    if (m_Transport) m_Transport->Close();
    // During a rejoin there may be no transport at all, just attempts that are under way; they
    // have to be closed as well.
    for (auto& attempt : m_Attempts) attempt->Close();
    ResetSession();
}

void NetworkSystem::Stop() {
    if (m_Role == NetworkRole::Host) StopHost();
    else if (m_Role == NetworkRole::Client) StopClient();
}

void NetworkSystem::ResetSession() {
    // Objects made from templates end with the game; the scene's own stay and lose their ids.
    std::vector<GameObject*> spawned;
    // The net ids are zeroed before anything is destroyed. Otherwise the OnDestroy of an identity
    // would take ForgetIdentity further, into the very map this loop walks and, on a host, into
    // sending Destroy messages.
    for (auto& [netId, identity] : m_Objects) {
        if (identity->m_SceneId == 0) spawned.push_back(&identity->gameObject());
        identity->m_NetId = 0;
        identity->m_Owner = kNoConnection;
        identity->m_OwnedHere = false;
    }
    m_Objects.clear();
    // Destroyed from a separate list after the map has been emptied, so nothing that runs during
    // destruction can find a half-removed object by its id.
    for (GameObject* object : spawned) m_Engine.Destroy(object);
    m_Connections.clear();
    m_Role = NetworkRole::None;
    m_ClientConnected = false;
    m_SceneChanging = false;
    m_NetworkScene.clear();
    NetworkSession::SetRole(NetworkRole::None);
    // This can happen inside a message handler. The event loops check for a missing transport
    // before they take the next event, which is what lets a handler stop the game.
    m_Transport.reset();
    m_Attempts.clear();
    m_Rejoining = false;
    m_Session = {};
    m_Held.clear();
    m_HeldIds.clear();
    m_Pongs.clear();
    m_ClockSamples.clear();
    m_HostHasClock = false;
    // NaN means that the scene start is not known; HostSceneSeconds then gives NaN as well rather
    // than a wrong time.
    m_HostSceneStartSec = std::numeric_limits<double>::quiet_NaN();
    m_PingsSent = 0;
    m_NextPingAt = 0.0;
}

std::vector<ConnectionId> NetworkSystem::Connections() const {
    std::vector<ConnectionId> ids;
    for (const auto& [id, c] : m_Connections) ids.push_back(id);
    return ids;
}

bool NetworkSystem::IsConnectionReady(ConnectionId connection) const {
    const auto it = m_Connections.find(connection);
    return it != m_Connections.end() && it->second.isReady;
}

// The connection is cleared away at once instead of when the transport reports the end. A report
// that arrives later finds no entry and has no effect. The host's own connection cannot be
// disconnected this way.
void NetworkSystem::DisconnectClient(ConnectionId connection, std::string_view why) {
    if (m_Role != NetworkRole::Host || connection == kLocalConnection || !m_Connections.contains(connection)) return;
    if (!why.empty()) Log::Info(ConnectionName(connection) + " disconnected: " + std::string(why));
    m_Transport->Disconnect(connection);
    ServerConnectionGone(connection);
}

// For a client that broke the protocol. Unlike a time-out this keeps no place for it: its objects
// are despawned right away.
void NetworkSystem::DropClient(ConnectionId connection, std::string_view why) {
    if (!m_Connections.contains(connection)) return;
    Log::Error("dropping " + ConnectionName(connection) + ": " + std::string(why));
    m_Transport->Disconnect(connection, NetError::BadMessage);
    ServerConnectionGone(connection);
}

void NetworkSystem::ServerConnectionGone(ConnectionId connection) {
    if (!m_Connections.contains(connection)) return;
    // The game hears first, while the player's objects still exist and still name it as owner;
    // then they are despawned and the entry goes last.
    if (m_Callbacks) m_Callbacks->OnServerDisconnect(connection);
    // OwnedBy returns a list of its own, so despawning may remove entries from the object map
    // during this loop.
    for (NetworkIdentity* identity : OwnedBy(connection)) Despawn(identity->gameObject());
    m_Connections.erase(connection);
}

void NetworkSystem::ClientFailed(NetError error, std::string_view why) {
    if (!why.empty()) Log::Error(why);
    // Read before ResetSession, which clears both flags. The callbacks come after the reset, so
    // the game may start or join another game from inside them.
    const bool wasConnected = m_ClientConnected || m_Rejoining;
    if (m_Transport) m_Transport->Close();
    for (auto& attempt : m_Attempts) attempt->Close();
    ResetSession();
    if (!m_Callbacks) return;
    // A connection that was up and then ended or went silent is lost (and so is one whose rejoin
    // found another game or nobody at the host's port); one that never came up, or that the
    // host's bytes broke, is an error.
    if (wasConnected && (error == NetError::None || error == NetError::Timeout || error == NetError::SessionEnded ||
                         error == NetError::Refused))
        m_Callbacks->OnClientDisconnect(kServerConnection);
    else
        // A closed port at the first try reads as a host that did not answer.
        m_Callbacks->OnClientError(kServerConnection, static_cast<int>(error == NetError::None || error == NetError::Refused
                                                                           ? NetError::Timeout
                                                                           : error));
}

// --- Objects --------------------------------------------------------------------------------

void NetworkSystem::Spawn(GameObject& object, ConnectionId owner) {
    // Makes an object known to clients, or sends a known one again: an object that already has a
    // net id keeps it. Just the host spawns; on a client this does nothing.
    if (m_Role != NetworkRole::Host) return;
    NetworkIdentity* identity = object.GetComponent<NetworkIdentity>();
    assert(identity && "a spawned object carries a NetworkIdentity on its root");
    if (!identity) return;
    if (identity->m_NetId == 0) identity->m_NetId = m_NextNetId++;
    identity->m_Owner = owner;
    // Says whether the host's own player owns the object. Clients learn their own answer from the
    // owned flag in the Spawn message.
    identity->m_OwnedHere = owner == kLocalConnection;
    ForEachBehaviour(object, [&](NetworkBehaviour& b) { b.SetOwnedHere(identity->m_OwnedHere); });
    // A client either builds the object from its template path or finds it in its scene by scene
    // id. With neither there is nothing it could show, so the object is not sent.
    if (identity->m_TemplatePath.empty() && identity->m_SceneId == 0) {
        Log::Error("'" + object.Name() + "' cannot be spawned: it was not made with InstantiateNetworked");
        return;
    }
    m_Objects[identity->m_NetId] = identity;
    // Clients that are still loading are left out here. They get the object with the rest when
    // SetServerReady sends them what exists.
    for (auto& [id, connection] : m_Connections)
        if (id != kLocalConnection && connection.isReady) SpawnOn(id, *identity);
}

// Forgetting comes first, so that the Destroy message carries the net id and goes to the clients
// that have the object. The engine's destruction then finds the id already zero.
void NetworkSystem::Despawn(GameObject& object) {
    if (NetworkIdentity* identity = object.GetComponent<NetworkIdentity>()) ForgetIdentity(*identity);
    m_Engine.Destroy(&object);
}

// Takes an identity out of the maps and, on the host, tells the clients that know it. It may be
// called more than once for one object: the second call finds a zero net id and stops.
void NetworkSystem::ForgetIdentity(NetworkIdentity& identity) {
    const std::uint32_t netId = identity.m_NetId;
    if (identity.m_SceneId != 0) {
        const auto it = m_SceneObjects.find(identity.m_SceneId);
        // Scene ids start at 1 again in the next scene, so an object of the old one may be
        // destroyed when its number already belongs to a new object. Comparing the pointer keeps
        // that new entry.
        if (it != m_SceneObjects.end() && it->second == &identity) m_SceneObjects.erase(it);
    }
    if (netId == 0) return;
    const auto it = m_Objects.find(netId);
    if (it == m_Objects.end() || it->second != &identity) return;
    m_Objects.erase(it);
    identity.m_NetId = 0;
    if (m_Role != NetworkRole::Host) return;
    NetWriter body;
    body.PackedUInt(netId);
    const auto message = Frame(static_cast<std::uint16_t>(NetMsg::Destroy), body.Data());
    // Just clients whose visible list holds the id are told, and it is taken off the list so that
    // no later update or call is addressed to it.
    for (auto& [id, connection] : m_Connections) {
        auto& visible = connection.visible;
        const auto seen = std::find(visible.begin(), visible.end(), netId);
        if (seen == visible.end()) continue;
        visible.erase(seen);
        SendRaw(id, message, Channel::Reliable);
    }
}

NetworkIdentity* NetworkSystem::FindIdentity(std::uint32_t netId) const {
    const auto it = m_Objects.find(netId);
    return it == m_Objects.end() ? nullptr : it->second;
}

// Returns a separate list, so callers may despawn the objects while they go through it.
std::vector<NetworkIdentity*> NetworkSystem::OwnedBy(ConnectionId connection) const {
    std::vector<NetworkIdentity*> owned;
    for (const auto& [netId, identity] : m_Objects)
        if (identity->m_Owner == connection) owned.push_back(identity);
    return owned;
}

// The records carry no length and no component name, so OnDeserialize must read exactly what
// OnSerialize wrote for the same initial flag. The optional flag is only ever raised here; a
// caller that passes one has to start it at false.
void NetworkSystem::WriteRecords(GameObject& object, NetWriter& writer, bool initial, bool* anything) {
    ForEachBehaviour(object, [&](NetworkBehaviour& b) {
        const bool wrote = b.OnSerialize(writer, initial);
        if (anything && wrote) *anything = true;
    });
}

// Stops at the first behaviour that fails, because the reader's position after that no longer
// matches the start of the next record.
bool NetworkSystem::ReadRecords(GameObject& object, NetReader& reader, bool initial) {
    bool ok = true;
    ForEachBehaviour(object, [&](NetworkBehaviour& b) {
        if (ok && !b.OnDeserialize(reader, initial)) ok = false;
    });
    return ok && reader.Ok();
}

// Written in the order ClientSpawn reads: net id, scene id, the template path when the scene id is
// zero, the owned flag, x, y, rotation and the full records. The message is made per receiver
// because the owned flag depends on who gets it. The z position is not sent; the client keeps the
// one its template gives.
std::vector<std::uint8_t> NetworkSystem::SpawnMessage(NetworkIdentity& identity, ConnectionId to) {
    GameObject& object = identity.gameObject();
    NetWriter w;
    w.PackedUInt(static_cast<std::uint16_t>(NetMsg::Spawn));
    w.PackedUInt(identity.m_NetId);
    w.PackedUInt(identity.m_SceneId);
    if (identity.m_SceneId == 0) w.String(identity.m_TemplatePath);
    w.Bool(identity.m_Owner == to);
    const Vec3 p = object.Position();
    w.Float(p.x);
    w.Float(p.y);
    w.Float(object.Rotation());
    WriteRecords(object, w, true);
    return w.Take();
}

// The id goes on the visible list once, even if the object is sent again. Without it the client
// would get the spawn but no updates, calls or destroy for it.
void NetworkSystem::SpawnOn(ConnectionId connection, NetworkIdentity& identity) {
    auto& visible = m_Connections[connection].visible;
    if (std::find(visible.begin(), visible.end(), identity.m_NetId) == visible.end())
        visible.push_back(identity.m_NetId);
    SendRaw(connection, SpawnMessage(identity, connection), Channel::Reliable);
}

void NetworkSystem::SetServerReady(ConnectionId connection) {
    auto it = m_Connections.find(connection);
    if (it == m_Connections.end()) return;
    // Set before anything is sent, since SendHeld skips connections that are not ready.
    it->second.isReady = true;
    if (connection != kLocalConnection) {
        // Spawn order is net id order, so objects arrive in the order the server made them.
        std::vector<std::uint32_t> ids;
        for (const auto& [netId, identity] : m_Objects) ids.push_back(netId);
        std::sort(ids.begin(), ids.end());
        // The list of living ids goes out ahead of the spawns: the client first removes what is
        // not on it, and the spawns then refresh the objects it kept and create those it lacks.
        if (it->second.rejoined) {
            // A client back from a silence still has what went away meanwhile.
            it->second.rejoined = false;
            NetWriter live;
            live.PackedUInt(static_cast<std::uint32_t>(std::min<std::size_t>(ids.size(), kMaxListedIds)));
            for (std::size_t i = 0; i < ids.size() && i < kMaxListedIds; ++i) live.PackedUInt(ids[i]);
            SendRaw(connection, Frame(static_cast<std::uint16_t>(NetMsg::Live), live.Data()), Channel::Reliable);
        }
        for (std::uint32_t netId : ids) SpawnOn(connection, *m_Objects[netId]);
        // Version 1 clients get no Held message. This one is addressed to the single connection
        // that has just become ready.
        if (it->second.version >= 2) SendHeld(connection);
    }
    if (m_Callbacks) m_Callbacks->OnServerReady(connection);
}

// --- Scenes ---------------------------------------------------------------------------------

void NetworkSystem::ServerChangeScene(const std::string& scene) {
    if (m_Role != NetworkRole::Host) return;
    // A scene that cannot be loaded changes nothing, and clients hear nothing. The flag below is
    // set after this call returns, so the method counts on the load being finished later, through
    // OnSceneLoaded.
    if (!m_Engine.LoadScene(scene)) return;
    m_NetworkScene = scene;
    m_SceneChanging = true;
    NetWriter body;
    body.String(scene);
    const auto message = Frame(static_cast<std::uint16_t>(NetMsg::SceneChange), body.Data());
    for (auto& [id, connection] : m_Connections) {
        // Clients must report ready again in the new scene. Until then they get no updates or
        // calls, and the emptied list keeps messages about old objects from reaching them.
        connection.isReady = false;
        connection.visible.clear();
        if (id != kLocalConnection) SendRaw(id, message, Channel::Reliable);
    }
}

// Numbers the scene's networked objects from 1 in scene order, so host and client give the same
// object the same number without sending it, provided both load the scene with its objects in the
// same order. Three such objects become 1, 2 and 3. Zero is left for objects that are not part of
// a scene, and objects already spawned are passed over.
void NetworkSystem::NumberSceneObjects(Scene& scene) {
    m_SceneObjects.clear();
    std::uint32_t next = 1;
    for (const auto& object : scene.Objects())
        if (NetworkIdentity* identity = object->GetComponent<NetworkIdentity>(); identity && !identity->IsSpawned()) {
            identity->m_SceneId = next++;
            m_SceneObjects[identity->m_SceneId] = identity;
        }
}

void NetworkSystem::OnSceneLoaded(Scene& scene) {
    NumberSceneObjects(scene);
    m_SceneLoadedSec = Platform::WallSeconds();
    // The host knows its scene start from its own load. A client has to forget the old value and
    // wait for a pong that belongs to the new scene.
    m_HostSceneStartSec = m_Role == NetworkRole::Host ? m_SceneLoadedSec : std::numeric_limits<double>::quiet_NaN();
    // A client needs the host's scene start soon after it has loaded the scene: quick pings again.
    m_PingsSent = std::min(m_PingsSent, kQuickPings - kQuickPingsAfterLoad);
    m_NextPingAt = 0.0;
    if (m_Role == NetworkRole::Host) {
        for (auto& [sceneId, identity] : m_SceneObjects) {
            identity->m_NetId = m_NextNetId++;
            m_Objects[identity->m_NetId] = identity;
        }
        // A load that did not come from ServerChangeScene ends here: the objects have their ids,
        // but no one is made ready and no callback is made.
        if (!m_SceneChanging) return;
        m_SceneChanging = false;
        Log::Info("network: now in " + scene.Name());
        SetServerReady(kLocalConnection);
        if (m_Callbacks) {
            m_Callbacks->OnServerSceneChanged(scene.Name());
            m_Callbacks->OnClientSceneChanged(kLocalConnection);
        }
    } else if (m_Role == NetworkRole::Client && m_ClientConnected && m_SceneChanging) {
        m_SceneChanging = false;
        Log::Info("network: now in " + scene.Name());
        // Answers the host's SceneChange. The host replies by sending its objects, which is why
        // this waits until the scene is loaded and its objects are numbered: a spawn for a scene
        // object is looked up by that number.
        SendToServer(static_cast<std::uint16_t>(NetMsg::Ready), {});
        if (m_Callbacks) m_Callbacks->OnClientSceneChanged(kServerConnection);
    }
}

// --- Sending --------------------------------------------------------------------------------

void NetworkSystem::SendRaw(ConnectionId connection, std::span<const std::uint8_t> message, Channel channel) {
    // Without a transport the message is dropped quietly, so callers need not check for one.
    if (m_Transport) m_Transport->Send(connection, channel, message);
}

void NetworkSystem::SendToClient(ConnectionId connection, std::uint16_t type, std::span<const std::uint8_t> body,
                                 Channel channel) {
    if (m_Role != NetworkRole::Host || !m_Connections.contains(connection)) return;
    // The host's own client gets the message by a direct call, before this method returns, and the
    // channel plays no part. Its handler may therefore change the state of the caller, or even
    // stop the game.
    if (connection == kLocalConnection) {
        HandleClientMessage(Frame(type, body));
        return;
    }
    SendRaw(connection, Frame(type, body), channel);
}

void NetworkSystem::SendToAllClients(std::uint16_t type, std::span<const std::uint8_t> body, Channel channel) {
    // Goes through a list of ids made beforehand, because a handler run for the host's own client
    // can add or remove connections. SendToClient checks again that the id still exists.
    for (ConnectionId id : Connections()) SendToClient(id, type, body, channel);
}

void NetworkSystem::SendToServer(std::uint16_t type, std::span<const std::uint8_t> body, Channel channel) {
    // On the host the message is handled at once under the local connection. On a client it is
    // sent just when the connection is up, and otherwise dropped.
    if (m_Role == NetworkRole::Host) {
        HandleServerMessage(kLocalConnection, Frame(type, body));
        return;
    }
    if (m_Role == NetworkRole::Client && m_ClientConnected) SendRaw(kServerConnection, Frame(type, body), channel);
}

void NetworkSystem::SendCommand(NetworkBehaviour& behaviour, std::uint32_t callId, std::span<const std::uint8_t> args) {
    SendToServer(static_cast<std::uint16_t>(NetMsg::Command), NetworkCalls::CallBody(callId, behaviour.NetId(), args));
}

void NetworkSystem::SendClientCall(NetworkBehaviour& behaviour, std::uint32_t callId, std::span<const std::uint8_t> args) {
    const std::uint32_t netId = behaviour.NetId();
    // Built once, since the bytes are the same for every receiver, unlike a Spawn message.
    const auto message = Frame(static_cast<std::uint16_t>(NetMsg::ClientCall), NetworkCalls::CallBody(callId, netId, args));
    for (auto& [id, connection] : m_Connections) {
        if (id == kLocalConnection || !connection.isReady) continue;
        // A client that has not been sent the object could not run the call on it, so it is left
        // out.
        if (std::find(connection.visible.begin(), connection.visible.end(), netId) == connection.visible.end()) continue;
        SendRaw(id, message, Channel::Reliable);
    }
    // The host's own client: the same handler, on the same (shared) object.
    RunLocally(callId, behaviour.gameObject(), args);
}

// Zero for the host's own player and when there is no transport, so a zero does not by itself mean
// a fast link.
double NetworkSystem::RoundTripSec(ConnectionId connection) const {
    if (!m_Transport || (m_Role == NetworkRole::Host && connection == kLocalConnection)) return 0.0;
    return m_Transport->RoundTripSec(connection);
}

std::uint64_t NetworkSystem::BytesSentTo(ConnectionId connection) const {
    return m_Transport ? m_Transport->BytesSentTo(connection) : 0;
}

bool NetworkSystem::Sees(ConnectionId connection, std::uint32_t netId) const {
    const auto it = m_Connections.find(connection);
    if (it == m_Connections.end()) return false;
    const auto& visible = it->second.visible;
    return std::find(visible.begin(), visible.end(), netId) != visible.end();
}

void NetworkSystem::OnNetworkSend() {
    // The hooks run first, so that what they send leaves with this frame's flush and the state
    // they change is part of this frame's updates.
    for (const auto& hook : m_SendHooks) hook();
    if (m_Role == NetworkRole::Host) {
        const double now = Time::UnscaledNow();
        NetWriter w;
        for (auto& [netId, identity] : m_Objects) {
            GameObject& object = identity->gameObject();
            bool changed = false;
            ForEachBehaviour(object, [&](NetworkBehaviour& b) { changed = changed || b.HasChanges(); });
            // Every object goes out on the same ticks, so one datagram carries them all.
            const auto tick = static_cast<std::int64_t>(std::floor(now / settings.sendIntervalSec + 1e-6));
            // The time is cut into ticks of sendIntervalSec. At 0.05 s, time 1.23 is tick 24 and
            // 1.25 is tick 25; the small addition keeps a quotient like 24.9999999 from falling
            // into tick 24. An object already sent in this tick waits, and its change marks stay
            // set until the next one.
            if (!changed || tick == identity->m_LastSendTick) continue;
            identity->m_LastSendTick = tick;
            w.Clear();
            w.PackedUInt(static_cast<std::uint16_t>(NetMsg::Update));
            w.PackedUInt(netId);
            WriteRecords(object, w, false);
            // Cleared once, after the records are written and not per client. A client that
            // becomes ready later misses nothing by it, because a Spawn writes the records with
            // the initial flag.
            ForEachBehaviour(object, [](NetworkBehaviour& b) { b.ClearChangeMask(); });
            for (auto& [id, connection] : m_Connections) {
                if (id == kLocalConnection || !connection.isReady) continue;
                if (std::find(connection.visible.begin(), connection.visible.end(), netId) != connection.visible.end())
                    SendRaw(id, w.Data(), Channel::Reliable);
            }
        }
    }
    SendClock();
    SendHelloCopy();
    // The flush comes last, so updates, pongs, pings and the hello copy of this frame leave
    // together.
    if (m_Transport) m_Transport->Flush();
}

void NetworkSystem::SendHelloCopy() {
    // Just a rejoining client repeats its hello, and it stops as soon as the Session has arrived
    // and ended the rejoin. The host version comes from the earlier session, which is kept while
    // rejoining; an older host is not sent copies.
    if (m_Role != NetworkRole::Client || !m_Rejoining || !m_ClientConnected || m_Session.hostVersion < 4 || m_Hello.empty())
        return;
    const double now = Time::UnscaledNow();
    if (now < m_NextHelloCopyAt) return;
    m_NextHelloCopyAt = now + kHelloCopySec;
    SendRaw(kServerConnection, m_Hello, Channel::Unreliable);
}

// --- The host's clock -----------------------------------------------------------------------

// Pongs leave with the frame's other datagrams; the time they left is the one they carry.
void NetworkSystem::SendClock() {
    // The host answers the pings it has collected. Each pong carries the client's own sending time
    // back, then when the ping arrived, when the pong leaves and when the host's scene started.
    if (m_Role == NetworkRole::Host) {
        for (const Pong& pong : m_Pongs) {
            // The client may have gone between its ping and this send.
            if (!m_Connections.contains(pong.to)) continue;
            NetWriter w;
            w.Double(pong.clientSec);
            w.Double(pong.arrivedSec);
            w.Double(Platform::WallSeconds());
            w.Double(m_HostSceneStartSec);
            // The unasked one must arrive: it is what lets the client ask.
            SendRaw(pong.to, Frame(static_cast<std::uint16_t>(NetMsg::ClockPong), w.Data()),
                    pong.clientSec < 0.0 ? Channel::Reliable : Channel::Unreliable);
        }
        m_Pongs.clear();
        return;
    }
    // A client stays silent until a first pong has shown that the host answers pings: a host that
    // does not know the type would treat the ping as a malformed message and drop the client.
    if (m_Role != NetworkRole::Client || !m_ClientConnected || !m_HostHasClock || !m_Transport) return;
    const double now = Platform::WallSeconds();
    if (now < m_NextPingAt) return;
    // The first pings follow each other quickly, to fill the samples soon; after that the slower
    // interval is enough to follow drift.
    m_NextPingAt = now + (m_PingsSent < kQuickPings ? kQuickPingSec : kPingSec);
    ++m_PingsSent;
    NetWriter w;
    w.Double(now);
    SendToServer(static_cast<std::uint16_t>(NetMsg::ClockPing), w.Data(), Channel::Unreliable);
}

bool NetworkSystem::ClientClockPong(NetReader& reader) {
    double sent = 0.0, arrived = 0.0, left = 0.0, sceneStart = 0.0;
    if (!reader.Double(sent) || !reader.Double(arrived) || !reader.Double(left) || !reader.Double(sceneStart)) return false;
    // The scene start is left out of this test on purpose of the format: the host may send NaN for
    // it, and it is checked where it is used.
    if (!std::isfinite(sent) || !std::isfinite(arrived) || !std::isfinite(left)) return reader.Fail();
    // Set before the filter below, so that the unasked first pong, whose sending time is negative,
    // switches the pings on although it gives no sample.
    m_HostHasClock = true;
    const double now = Platform::WallSeconds();
    // Not one of ours (the first is unasked), or a host whose clock runs backwards.
    if (sent < 0.0 || sent > now || now - sent > 10.0 || left < arrived) return true;
    // A ping sent at 10.000 reaches the host at 50.030 on its clock, the pong leaves at 50.040 and
    // is read here at 10.070. The round trip is 0.070 less the host's 0.010, so 0.060, and the
    // offset is the mean of 40.030 and 39.970, so 40.000. The offset is exact when both ways take
    // equally long.
    const double roundTrip = std::max(0.0, (now - sent) - (left - arrived));
    m_ClockSamples.push_back({roundTrip, ((arrived - sent) + (left - now)) / 2.0});
    // Keeps a sliding window: the oldest sample goes out, so a clock that drifts is followed.
    if (m_ClockSamples.size() > kClockSamples) m_ClockSamples.erase(m_ClockSamples.begin());
    // Each end reads what arrived only at its next frame, so a round trip is known to a frame at
    // best: the quicker half of the samples, averaged, leaves the two ways' waits to cancel out.
    std::vector<ClockSample> quick = m_ClockSamples;
    std::sort(quick.begin(), quick.end(), [](const ClockSample& a, const ClockSample& b) { return a.roundTripSec < b.roundTripSec; });
    // Rounds up, so five samples leave three and a single one leaves one; the division and the
    // front() below always have something to work on.
    quick.resize((quick.size() + 1) / 2);
    double sum = 0.0;
    for (const ClockSample& c : quick) sum += c.offsetSec;
    m_HostClockOffsetSec = sum / static_cast<double>(quick.size());
    m_HostClockRoundTripSec = quick.front().roundTripSec;
    // A ping sent after this device loaded its scene was answered in the host's same scene.
    if (sent >= m_SceneLoadedSec && std::isfinite(sceneStart)) m_HostSceneStartSec = sceneStart;
    return true;
}

// Built on the wall time taken at the start of the frame, so that calls within one frame agree
// with each other. On a client it is NaN until the first usable pong.
double NetworkSystem::HostClockSec() const {
    if (m_Role == NetworkRole::Host) return m_FrameWallSec;
    if (m_ClockSamples.empty()) return std::numeric_limits<double>::quiet_NaN();
    return m_FrameWallSec + m_HostClockOffsetSec;
}

// Zero on the host, and also on a client that has no sample yet; HostClockSec tells the two apart
// by giving NaN in the second case.
double NetworkSystem::HostClockRoundTripSec() const {
    return m_Role == NetworkRole::Host || m_ClockSamples.empty() ? 0.0 : m_HostClockRoundTripSec;
}

double NetworkSystem::SilentForSec() const {
    return m_Role == NetworkRole::Client && m_ClientConnected ? Time::UnscaledNow() - m_LastHeardSec : 0.0;
}

// If the clock or the scene start is not known yet the result is NaN, so callers have to test for
// that before they compare or display it.
double NetworkSystem::HostSceneSeconds() const { return HostClockSec() - m_HostSceneStartSec; }

// --- Receiving ------------------------------------------------------------------------------

void NetworkSystem::OnNetworkReceive() {
    // Taken before any message is handled: HostClockSec builds on this one reading for the whole
    // frame.
    m_FrameWallSec = Platform::WallSeconds();
    // Runs ahead of the poll, so a place whose time is up is given away before a late hello in the
    // same frame can claim it.
    if (m_Role == NetworkRole::Host) ReleaseExpiredHolds();
    // While rejoining without a transport the attempts are polled instead. As soon as one connects
    // it becomes the transport, and from the next frame on the usual path is taken.
    if (m_Rejoining && !m_Transport) {
        RunRejoinAttempts();
        return;
    }
    if (!m_Transport) return;
    m_Events.clear();
    m_Transport->Poll(m_Events);
    for (TransportEvent& event : m_Events) {
        if (!m_Transport) break;  // a handler stopped the game
        HandleEvent(event);
    }
}

void NetworkSystem::HandleEvent(TransportEvent& event) {
    if (m_Role == NetworkRole::Host) {
        switch (event.kind) {
        case TransportEvent::Kind::Connected:
            m_Connections[event.connection] = Connection{};
            Log::Info("network: " + ConnectionName(event.connection) + " connected" + ClockStamp());
            if (m_Callbacks) m_Callbacks->OnServerConnect(event.connection);
            break;
        case TransportEvent::Kind::Disconnected:
            // Gone silent (not a goodbye): its player may be back in a moment.
            if (event.error == NetError::Timeout) HoldConnection(event.connection);
            else ServerConnectionGone(event.connection);
            break;
        case TransportEvent::Kind::Data: {
            const auto from = m_Connections.find(event.connection);
            // A connection that was dropped earlier can still have data in the same batch of
            // events; it is ignored.
            if (from == m_Connections.end()) break;
            // An unreliable message may overtake the hello on its way (a rejoining client's
            // placements): it is not yet ours to read, and no fault. A copy of the hello is.
            if (event.channel == Channel::Unreliable && !from->second.classesChecked) {
                // A second reader looks at the type, so the real handling below still starts at
                // the first byte.
                NetReader peek(event.data);
                std::uint32_t type = 0;
                if (!peek.PackedUInt(type) || type != static_cast<std::uint32_t>(NetMsg::Hello)) break;
            }
            HandleServerMessage(event.connection, event.data);
            break;
        }
        }
        return;
    }
    if (m_Role != NetworkRole::Client) return;
    switch (event.kind) {
    case TransportEvent::Kind::Connected: ClientConnected(); break;
    case TransportEvent::Kind::Disconnected: {
        const bool silent = event.error == NetError::Timeout || event.error == NetError::Refused;
        // A connection that went silent is tried again for the grace period; a closed port
        // while trying means the host is gone, and another game there means it restarted.
        if (m_ClientConnected && !m_Rejoining && event.error == NetError::Timeout && CanRejoin()) {
            // Decided here and not in ClientFailed, because the session, the objects and their net
            // ids must survive for the rejoin.
            BeginRejoin();
            break;
        }
        if (m_Rejoining && silent && event.error != NetError::Refused) {
            // A new connection that times out before the rejoin is done goes back to the attempts.
            // The deadline stays as it was, so this cannot stretch the grace period.
            BeginRejoin();
            break;
        }
        // The game shows a time-out itself; the code of a lookup failure says less than this.
        ClientFailed(event.error,
                     event.error == NetError::DnsFailure ? "cannot find the host '" + m_JoinAddress + "'" : std::string{});
        break;
    }
    case TransportEvent::Kind::Data:
        m_LastHeardSec = Time::UnscaledNow();
        HandleClientMessage(event.data, event.channel);
        break;
    }
}

void NetworkSystem::ClientConnected() {
    m_ClientConnected = true;
    m_LastHeardSec = Time::UnscaledNow();
    NetworkSession::SetRole(NetworkRole::Client);
    NetWriter hello;
    // The layout ServerHello reads: class count and names, the active scene, the layer version,
    // then game id and token. The last two are empty on a first join and come from the kept
    // session on a rejoin.
    hello.PackedUInt(static_cast<std::uint32_t>(NetworkCalls::Classes().size()));
    for (const std::string& name : NetworkCalls::Classes()) hello.String(name);
    hello.String(m_Engine.ActiveScene().Name());
    hello.PackedUInt(kLayerVersion);
    hello.String(m_Session.gameId);
    hello.String(m_Session.token);
    // Kept whole, so that SendHelloCopy can repeat exactly the same bytes.
    m_Hello = Frame(static_cast<std::uint16_t>(NetMsg::Hello), hello.Data());
    m_NextHelloCopyAt = Time::UnscaledNow() + kHelloCopySec;
    SendRaw(kServerConnection, m_Hello, Channel::Reliable);
    // A rejoin is no new arrival: the game hears of it once the host has taken it back.
    if (m_Callbacks && !m_Rejoining) m_Callbacks->OnClientConnect(kServerConnection);
}

// --- Rejoining ------------------------------------------------------------------------------

void NetworkSystem::HoldConnection(ConnectionId connection) {
    const auto it = m_Connections.find(connection);
    if (it == m_Connections.end()) return;
    // What is held is the player's objects. A connection that owns none, has no token to come back
    // with, or is too old to use one is treated as gone.
    const bool owns = !OwnedBy(connection).empty();
    if (settings.rejoinGraceSec <= 0.0 || it->second.version < 2 || it->second.token.empty() || !owns) {
        ServerConnectionGone(connection);
        return;
    }
    // With a grace of 30 s, a silence noticed at time 100 is held until 130. The token is the key
    // because a returning client arrives under a new connection id.
    m_Held[it->second.token] = {connection, Time::UnscaledNow() + settings.rejoinGraceSec};
    // The objects keep the old connection id as their owner. IsHeld and the rejoin in ServerHello
    // find them by it, although no connection of that id exists any more.
    m_Connections.erase(it);
    Log::Info("network: " + ConnectionName(connection) + " went silent; its place is kept for " +
              std::to_string(static_cast<int>(settings.rejoinGraceSec)) + " s");
    if (m_Callbacks) m_Callbacks->OnServerHold(connection);
    SendHeld();
}

void NetworkSystem::ReleaseExpiredHolds() {
    const double now = Time::UnscaledNow();
    for (auto it = m_Held.begin(); it != m_Held.end();) {
        if (now < it->second.until) {
            ++it;
            continue;
        }
        const ConnectionId was = it->second.was;
        // Out of the map before the callback and the despawns, so the objects no longer count as
        // held while they are being removed.
        it = m_Held.erase(it);
        Log::Info("network: " + ConnectionName(was) + " did not come back");
        if (m_Callbacks) m_Callbacks->OnServerDisconnect(was);
        for (NetworkIdentity* identity : OwnedBy(was)) Despawn(identity->gameObject());
        SendHeld();
    }
}

bool NetworkSystem::IsHeld(std::uint32_t netId) const {
    // A client goes by the list the host last sent it. The host works it out instead, from the
    // owner of the object and the places it holds.
    if (m_Role == NetworkRole::Client) return std::find(m_HeldIds.begin(), m_HeldIds.end(), netId) != m_HeldIds.end();
    if (m_Role != NetworkRole::Host || m_Held.empty()) return false;
    const NetworkIdentity* identity = FindIdentity(netId);
    if (!identity) return false;
    for (const auto& [token, held] : m_Held)
        if (held.was == identity->m_Owner) return true;
    return false;
}

// Sends the complete list rather than changes, so an empty list is what clears it on a client.
// kNoConnection means every ready client of version 2 or later; another id limits it to that one.
void NetworkSystem::SendHeld(ConnectionId only) {
    if (m_Role != NetworkRole::Host) return;
    std::vector<std::uint32_t> ids;
    for (const auto& [netId, identity] : m_Objects)
        if (IsHeld(netId)) ids.push_back(netId);
    std::sort(ids.begin(), ids.end());
    NetWriter w;
    w.PackedUInt(static_cast<std::uint32_t>(std::min<std::size_t>(ids.size(), kMaxListedIds)));
    for (std::size_t i = 0; i < ids.size() && i < kMaxListedIds; ++i) w.PackedUInt(ids[i]);
    const auto message = Frame(static_cast<std::uint16_t>(NetMsg::Held), w.Data());
    for (const auto& [id, connection] : m_Connections) {
        if (id == kLocalConnection || connection.version < 2 || !connection.isReady) continue;
        if (only == kNoConnection || only == id) SendRaw(id, message, Channel::Reliable);
    }
}

void NetworkSystem::BeginRejoin() {
    // The deadline and the callback belong to the first loss. When this is called again because a
    // new link went silent, it just clears the link and lets the attempts go on.
    if (!m_Rejoining) {
        m_Rejoining = true;
        m_RejoinUntil = Time::UnscaledNow() + m_Session.graceSec;
        Log::Info("network: lost the host; trying to get back in for " +
                  std::to_string(static_cast<int>(m_Session.graceSec)) + " s" + ClockStamp());
        if (m_Callbacks) m_Callbacks->OnClientReconnecting();
    }
    if (m_Transport) m_Transport->Close();
    // An empty transport is what sends OnNetworkReceive to the rejoin attempts, and it also ends
    // the event loop this is called from.
    m_Transport.reset();
    m_ClientConnected = false;
    m_SceneChanging = false;
    // Makes the first attempt start at the next receive, without waiting for an interval.
    m_NextAttemptAt = 0.0;
}

// Several attempts overlap, a new one every kRejoinAttemptSec, so that the first packet through
// after the link comes back starts one: a lone attempt would back off between its resends.
void NetworkSystem::RunRejoinAttempts() {
    const double now = Time::UnscaledNow();
    if (now >= m_RejoinUntil) {
        Log::Info("network: the host did not take this device back in time");
        // The rejoin flag is still set here, so ClientFailed reports a lost connection and not a
        // failed join.
        ClientFailed(NetError::Timeout, {});
        return;
    }
    if (now >= m_NextAttemptAt) {
        // Moved on before connecting, so an attempt that fails at once is also followed by the
        // full wait.
        m_NextAttemptAt = now + kRejoinAttemptSec;
        std::unique_ptr<Transport> attempt = m_MakeTransport();
        if (attempt->Connect(m_JoinAddress, m_JoinPort)) {
            m_Attempts.push_back(std::move(attempt));
            // The oldest attempt gives way when there are too many, since a newer one is still
            // sending its first packets often.
            if (m_Attempts.size() > kMaxRejoinAttempts) {
                m_Attempts.front()->Close();
                m_Attempts.erase(m_Attempts.begin());
            }
        }
    }
    for (std::size_t i = 0; i < m_Attempts.size(); ++i) {
        std::vector<TransportEvent> events;
        m_Attempts[i]->Poll(events);
        bool connected = false;
        bool ended = false;
        for (TransportEvent& event : events) {
            if (event.kind == TransportEvent::Kind::Connected) connected = true;
            // An end that comes after a connect in the same batch does not count here. The attempt
            // is taken over, and the end is handled when the events are replayed.
            if (event.kind == TransportEvent::Kind::Disconnected && !connected) {
                ended = true;
                // Nobody listens there any more: the host has stopped.
                if (event.error == NetError::Refused) {
                    ClientFailed(NetError::Refused, {});
                    // ClientFailed has emptied the list of attempts, so the loops must not touch
                    // it again.
                    return;
                }
            }
        }
        if (connected) {
            Log::Info("network: reached the host again; asking for this device's place" + ClockStamp());
            // Moving leaves an empty pointer at this place in the list, which the closing loop
            // below has to step over.
            m_Transport = std::move(m_Attempts[i]);
            for (std::size_t k = 0; k < m_Attempts.size(); ++k)
                if (k != i && m_Attempts[k]) m_Attempts[k]->Close();
            m_Attempts.clear();
            // The events were taken from the attempt before it became the transport, so they are
            // handled now. The connect among them leads to ClientConnected, which sends the hello
            // with the old token.
            for (TransportEvent& event : events) {
                if (!m_Transport) break;
                HandleEvent(event);
            }
            return;
        }
        if (ended) {
            m_Attempts.erase(m_Attempts.begin() + static_cast<std::ptrdiff_t>(i));
            // Undoes the loop's next step, because the following attempt has moved into this
            // place. At index 0 the unsigned value wraps round and the increment brings it back to
            // 0.
            --i;
        }
    }
}

bool NetworkSystem::ClientSession(NetReader& reader) {
    // Read into a local and stored when complete, so a broken message leaves the old session and
    // its token untouched.
    Session session;
    float grace = 0.0f;
    if (!reader.String(session.gameId) || !reader.String(session.token) || !reader.Float(grace)) return false;
    if (!std::isfinite(grace) || grace < 0.0f) return reader.Fail();
    // The version is an optional last field: hosts leave it out for older clients, and the default
    // of the struct then stands.
    if (!reader.AtEnd() && !reader.PackedUInt(session.hostVersion)) return false;
    session.graceSec = grace;
    m_Session = std::move(session);
    // The first Session to arrive ends the rejoin. A second copy finds the flag down, stores the
    // same values and makes no callback.
    if (m_Rejoining) {
        m_Rejoining = false;
        Log::Info("network: back in the game" + ClockStamp());
        if (m_Callbacks) m_Callbacks->OnClientRejoin();
    }
    return true;
}

bool NetworkSystem::ClientHeld(NetReader& reader) {
    std::uint32_t count = 0;
    if (!reader.PackedUInt(count) || count > kMaxListedIds) return false;
    // The count has been checked against the limit before this allocates. The new list replaces
    // the old one only after the last id was read.
    std::vector<std::uint32_t> ids(count);
    for (std::uint32_t& id : ids)
        if (!reader.PackedUInt(id)) return false;
    m_HeldIds = std::move(ids);
    return true;
}

bool NetworkSystem::ClientLive(NetReader& reader) {
    std::uint32_t count = 0;
    if (!reader.PackedUInt(count) || count > kMaxListedIds) return false;
    // The full list is read before any object is touched, so a message that ends early removes
    // nothing.
    std::set<std::uint32_t> live;
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint32_t id = 0;
        if (!reader.PackedUInt(id)) return false;
        live.insert(id);
    }
    // Objects of the scene itself are exempt, as they come with the scene and not from a template.
    // The rest are collected first because erasing would upset the walk over the map.
    std::vector<NetworkIdentity*> gone;
    for (const auto& [netId, identity] : m_Objects)
        if (identity->m_SceneId == 0 && !live.contains(netId)) gone.push_back(identity);
    for (NetworkIdentity* identity : gone) {
        m_Objects.erase(identity->m_NetId);
        // With the id at zero, the identity's own OnDestroy has nothing left to remove.
        identity->m_NetId = 0;
        m_Engine.Destroy(&identity->gameObject());
    }
    return true;
}

void NetworkSystem::HandleServerMessage(ConnectionId from, std::span<const std::uint8_t> message) {
    if (message.size() > Transport::kMaxMessageBytes) {
        DropClient(from, "message of " + std::to_string(message.size()) + " bytes is too long");
        return;
    }
    NetReader reader(message);
    std::uint32_t type = 0;
    // The dispatcher takes 16 bits. Without the limit a type of 65537 would be cut down to 1 and
    // be handled as another message.
    if (!reader.PackedUInt(type) || type > 0xFFFF) {
        DropClient(from, "message without a type");
        return;
    }
    // A client introduces itself first; anything else before that is not one of ours.
    if (from != kLocalConnection && type != static_cast<std::uint32_t>(NetMsg::Hello) && !m_Connections[from].classesChecked) {
        DropClient(from, "message of type " + std::to_string(type) + " before its hello");
        return;
    }
    // A handler has to read its body to the last byte: too little data and bytes left over both
    // count as malformed. A handler that wants to skip the rest replaces the reader with an empty
    // one.
    if (!ServerDispatch(from, static_cast<std::uint16_t>(type), reader) || !reader.Ok() || !reader.AtEnd()) {
        if (from == kLocalConnection) Log::Error("host's own client sent a malformed message of type " + std::to_string(type));
        else DropClient(from, "malformed message of type " + std::to_string(type));
    }
}

// The built-in types come first, so a handler registered under one of their numbers is not
// reached. A type that nobody handles returns false, which drops the client.
bool NetworkSystem::ServerDispatch(ConnectionId from, std::uint16_t type, NetReader& reader) {
    switch (static_cast<NetMsg>(type)) {
    case NetMsg::Command: return ServerCommandReceived(from, reader);
    case NetMsg::Hello: return ServerHello(from, reader);
    case NetMsg::Ready:
        if (!m_SceneChanging) SetServerReady(from);
        return true;
    case NetMsg::ClockPing: {
        double sent = 0.0;
        if (from == kLocalConnection || !reader.Double(sent)) return false;
        // The queue is limited to four pongs per connection, so with three connections to twelve.
        // Pings beyond that go unanswered, which the client takes as a lost datagram. The arrival
        // time is noted now and the answer leaves in SendClock.
        if (m_Pongs.size() < 4 * m_Connections.size()) m_Pongs.push_back({from, sent, Platform::WallSeconds()});
        return true;
    }
    default: break;
    }
    const auto it = m_ServerHandlers.find(type);
    if (it == m_ServerHandlers.end()) return false;
    return it->second(from, reader);
}

bool NetworkSystem::ServerHello(ConnectionId from, NetReader& reader) {
    std::uint32_t count = 0;
    // Limits the count before the list of names is allocated.
    if (!reader.PackedUInt(count) || count > 256) return false;
    std::vector<std::string> names(count);
    for (std::string& name : names)
        if (!reader.String(name)) return false;
    std::string scene;
    if (!reader.String(scene)) return false;
    // A client of version 2 or later says so, with the game and token it rejoins (both empty for
    // a first join); an older one ends here.
    std::uint32_t version = 1;
    std::string gameId;
    std::string token;
    if (!reader.AtEnd() && (!reader.PackedUInt(version) || version < 2 || !reader.String(gameId) || !reader.String(token)))
        return false;
    Connection& connection = m_Connections[from];
    if (connection.classesChecked) {
        // A rejoining client repeats its hello until its Session arrives: a copy asks for another.
        if (token.empty() || token != connection.token || gameId != m_GameId) return false;  // a second hello
        // Such a copy changes nothing on the host; it just repeats the Session with the token the
        // connection already has.
        if (connection.version >= 4) SendSession(from, Channel::Unreliable);
        return true;
    }
    connection.classesChecked = true;
    connection.version = version;
    // Compares the names in order, so the same classes registered in another order are refused
    // too.
    if (settings.checkClasses && names != NetworkCalls::Classes()) {
        Log::Error(ConnectionName(from) + " refused: its networked classes differ from the host's");
        m_Transport->Disconnect(from, NetError::VersionMismatch);
        ServerConnectionGone(from);
        reader = NetReader({});  // nothing more to read
        return true;
    }
    if (!token.empty()) {
        // The old connection is found in one of two places: among the held ones, or still in the
        // connection list when the client noticed the silence before the host did.
        ConnectionId was = kNoConnection;
        if (gameId == m_GameId) {
            if (const auto held = m_Held.find(token); held != m_Held.end()) was = held->second.was;
            for (const auto& [id, other] : m_Connections)
                if (id != from && other.token == token) was = id;
        }
        if (was == kNoConnection) {
            Log::Info(ConnectionName(from) + " asked to rejoin a game that is not this one; refused");
            m_Transport->Disconnect(from, NetError::SessionEnded);
            ServerConnectionGone(from);
            return true;
        }
        if (m_Connections.contains(was)) {
            // Back before the old connection timed out here: that one is over.
            m_Transport->Disconnect(was);
            // Brings this case to the same state as a time-out: the old entry leaves the list and
            // its objects keep their owner id. The hold it may create is removed again just below.
            HoldConnection(was);
        }
        m_Held.erase(token);
        // The objects stay alive under their net ids and only change owner, so the other clients
        // see no despawn and no new spawn.
        for (auto& [netId, identity] : m_Objects)
            if (identity->m_Owner == was) identity->m_Owner = from;
        Connection& back = m_Connections[from];
        // The token stays the same across rejoins, so the client can come back again after another
        // silence.
        back.token = token;
        // Tells SetServerReady to send the list of living objects, as this client may still hold
        // some that were despawned meanwhile.
        back.rejoined = true;
        Log::Info("network: " + ConnectionName(was) + " is back as " + ConnectionName(from) + ClockStamp());
        if (m_Callbacks) m_Callbacks->OnServerRejoin(from, was);
    } else {
        m_Connections[from].token = RandomToken();
    }
    Connection& joined = m_Connections[from];
    if (joined.version >= 2) {
        SendSession(from, Channel::Reliable);
        // A rejoining player waits for this alone: a copy on the unreliable channel spares it a
        // resend's wait when the first is lost (the second to arrive changes nothing).
        if (!token.empty()) SendSession(from, Channel::Unreliable);
    }
    // The host's clock, for a client that can ask for it: the first pong is unasked.
    if (joined.version >= 3) m_Pongs.push_back({from, -1.0, Platform::WallSeconds()});
    // The hooks run after the Session was sent and before the client is made ready, so what they
    // change in the objects is already part of its spawns.
    if (!token.empty())
        for (const auto& hook : m_RejoinHooks) hook(from);
    // For the clients that are already playing: the place is no longer held. The one that has just
    // joined is not ready yet and gets its own list from SetServerReady.
    SendHeld();
    // A client that already stands in the right scene gets the objects at once. Another one is
    // told which scene to load and becomes ready through its Ready message.
    if (scene == m_NetworkScene && !m_SceneChanging) {
        SetServerReady(from);
    } else {
        NetWriter body;
        body.String(m_NetworkScene);
        SendRaw(from, Frame(static_cast<std::uint16_t>(NetMsg::SceneChange), body.Data()), Channel::Reliable);
    }
    return true;
}

void NetworkSystem::SendSession(ConnectionId to, Channel channel) {
    const auto it = m_Connections.find(to);
    if (it == m_Connections.end()) return;
    NetWriter session;
    session.String(m_GameId);
    session.String(it->second.token);
    session.Float(static_cast<float>(settings.rejoinGraceSec));
    // Just clients of version 4 or later get this extra field. ClientSession reads it if there are
    // bytes left.
    if (it->second.version >= 4) session.PackedUInt(kLayerVersion);
    SendRaw(to, Frame(static_cast<std::uint16_t>(NetMsg::Session), session.Data()), channel);
}

bool NetworkSystem::ServerCommandReceived(ConnectionId from, NetReader& reader) {
    std::uint32_t callId = 0;
    std::uint32_t netId = 0;
    if (!reader.PackedUInt(callId) || !reader.PackedUInt(netId)) return false;
    NetworkIdentity* identity = FindIdentity(netId);
    if (!identity) return false;
    NetworkBehaviour* behaviour = nullptr;
    const NetworkCalls::Entry* entry = NetworkCalls::Find(callId, identity->gameObject(), behaviour);
    if (!entry || !entry->isCommand) return false;
    // A command on somebody else's object is logged and skipped, but the connection is kept. The
    // reader is emptied because the unread arguments would otherwise count as a malformed message.
    if (identity->m_Owner != from) {
        Log::Error("Command " + entry->name + " from " + ConnectionName(from) + " dropped: it does not own object " +
                   std::to_string(netId));
        reader = NetReader({});
        return true;
    }
    return entry->run(*behaviour, reader);
}

void NetworkSystem::HandleClientMessage(std::span<const std::uint8_t> message, Channel channel) {
    NetReader reader(message);
    std::uint32_t type = 0;
    // The tests stop at the first failure, so a message that is too long is not read at all and
    // appears in the log as type 0.
    const bool ok = message.size() <= Transport::kMaxMessageBytes && reader.PackedUInt(type) && type <= 0xFFFF &&
                    ClientDispatch(static_cast<std::uint16_t>(type), reader) && reader.Ok() && reader.AtEnd();
    if (ok) return;
    if (m_Role == NetworkRole::Host) {
        Log::Error("host's own client got a malformed message of type " + std::to_string(type));
        return;
    }
    // A datagram that may be lost anyway (a placement) and came damaged is only dropped: the
    // next one replaces it.
    if (channel == Channel::Unreliable) {
        if (!m_DamagedNoted) Log::Error("network: a damaged message of type " + std::to_string(type) + " from the host was dropped");
        // Logs the first damaged message and keeps quiet about later ones, which could otherwise
        // come many times a second.
        m_DamagedNoted = true;
        return;
    }
    // A reliable message is not repeated once it has been delivered, so this client's state could
    // no longer be trusted to match the host's; the session ends.
    ClientFailed(NetError::BadMessage, "the host sent a malformed message of type " + std::to_string(type));
}

bool NetworkSystem::ClientDispatch(std::uint16_t type, NetReader& reader) {
    // The host's own client shares its objects with the server side, so messages that create,
    // change or remove objects make no sense for it and count as malformed.
    const bool local = m_Role == NetworkRole::Host;
    switch (static_cast<NetMsg>(type)) {
    case NetMsg::Spawn: return !local && ClientSpawn(reader);
    case NetMsg::Update: return !local && ClientUpdate(reader);
    case NetMsg::ClientCall: return !local && ClientCallReceived(reader);
    case NetMsg::Destroy: {
        std::uint32_t netId = 0;
        if (local || !reader.PackedUInt(netId)) return false;
        // An id that is not known here is no fault: the object may have gone with a scene change
        // on this side.
        if (NetworkIdentity* identity = FindIdentity(netId)) {
            m_Objects.erase(netId);
            identity->m_NetId = 0;
            m_Engine.Destroy(&identity->gameObject());
        }
        return true;
    }
    case NetMsg::SceneChange: {
        std::string scene;
        if (local || !reader.String(scene) || !m_Engine.HasScene(scene)) return false;
        m_NetworkScene = scene;
        // Set before the load starts, because OnSceneLoaded sends the Ready message only if it
        // finds this flag.
        m_SceneChanging = true;
        return m_Engine.LoadScene(scene);
    }
    case NetMsg::Session: return !local && ClientSession(reader);
    case NetMsg::Held: return !local && ClientHeld(reader);
    case NetMsg::Live: return !local && ClientLive(reader);
    case NetMsg::ClockPong: return !local && ClientClockPong(reader);
    // A command belongs on the host. One that arrives here is logged by name, or by number if the
    // id is not registered, and its body is skipped without ending the session.
    case NetMsg::Command: {
        std::uint32_t callId = 0;
        if (!reader.PackedUInt(callId)) return false;
        const NetworkCalls::Entry* entry = NetworkCalls::FindAny(callId);
        Log::Error("Command " + (entry ? entry->name : std::to_string(callId)) + " called on client.");
        reader = NetReader({});
        return true;
    }
    default: break;
    }
    const auto it = m_ClientHandlers.find(type);
    if (it == m_ClientHandlers.end()) return false;
    return it->second(local ? kLocalConnection : kServerConnection, reader);
}

bool NetworkSystem::ClientSpawn(NetReader& reader) {
    std::uint32_t netId = 0;
    std::uint32_t sceneId = 0;
    std::string path;
    bool owned = false;
    float x = 0.0f, y = 0.0f, rotation = 0.0f;
    // The fields are read in the order SpawnMessage writes them. A net id of zero is refused, as
    // it stands for an object that is not spawned.
    if (!reader.PackedUInt(netId) || netId == 0 || !reader.PackedUInt(sceneId)) return false;
    if (sceneId == 0 && !reader.String(path)) return false;
    if (!reader.Bool(owned) || !reader.Float(x) || !reader.Float(y) || !reader.Float(rotation)) return false;

    // An object this client already has (kept across a scene change): fresh values only.
    if (NetworkIdentity* known = FindIdentity(netId)) return ReadRecords(known->gameObject(), reader, true);

    if (sceneId != 0) {
        // A scene object is not created but found by its number, so the scene must be loaded and
        // numbered already. A number this client does not have ends the session as malformed.
        const auto it = m_SceneObjects.find(sceneId);
        if (it == m_SceneObjects.end()) return false;
        NetworkIdentity& identity = *it->second;
        identity.m_NetId = netId;
        identity.m_OwnedHere = owned;
        m_Objects[netId] = &identity;
        ForEachBehaviour(identity.gameObject(), [&](NetworkBehaviour& b) { b.SetOwnedHere(owned); });
        return ReadRecords(identity.gameObject(), reader, true);
    }

    const Prefab* prefab = Prefabs::Find(path);
    if (!prefab) return false;
    // Built, filled with the initial records, then brought to life: its creation step already
    // sees the server's values.
    const auto slash = path.rfind('/');
    GameObject& root = m_Engine.CreateObject(slash == std::string::npos ? path : path.substr(slash + 1));
    if (prefab->build) prefab->build(root);
    NetworkIdentity* identity = root.GetComponent<NetworkIdentity>();
    if (!identity) identity = &root.AddComponent<NetworkIdentity>();
    // Takes x and y from the host and keeps the z the template has set, since z is not part of the
    // message.
    root.Position({x, y, root.Position().z});
    root.Rotation(rotation);
    identity->m_NetId = netId;
    identity->m_TemplatePath = path;
    identity->m_OwnedHere = owned;
    ForEachBehaviour(root, [&](NetworkBehaviour& b) { b.SetOwnedHere(owned); });
    // The object is not in the map yet, so a failed read leaves no trace of it there once it is
    // destroyed.
    if (!ReadRecords(root, reader, true)) {
        m_Engine.Destroy(&root);
        return false;
    }
    m_Objects[netId] = identity;
    // Last of all, so that start-up code finds the net id, the ownership, the host's values and
    // the entry in the object map.
    if (m_Engine.ActiveScene().IsLive()) m_Engine.GoLive(root);
    return true;
}

bool NetworkSystem::ClientUpdate(NetReader& reader) {
    std::uint32_t netId = 0;
    if (!reader.PackedUInt(netId)) return false;
    NetworkIdentity* identity = FindIdentity(netId);
    if (!identity) {
        // Left behind by a scene change on this side; the server's next spawn brings it back.
        reader = NetReader({});
        return true;
    }
    // Carries the changes since the last update and not the full state, hence the initial flag is
    // false.
    return ReadRecords(identity->gameObject(), reader, false);
}

bool NetworkSystem::ClientCallReceived(NetReader& reader) {
    std::uint32_t callId = 0;
    std::uint32_t netId = 0;
    if (!reader.PackedUInt(callId) || !reader.PackedUInt(netId)) return false;
    // Tells an unknown call id, which is malformed, from a known one whose object is missing here,
    // which is ignored further down.
    const NetworkCalls::Entry* any = NetworkCalls::FindAny(callId);
    if (!any) return false;
    if (!IsClientActive()) {
        Log::Error("RPC " + any->name + " called on server.");
        reader = NetReader({});
        return true;
    }
    NetworkIdentity* identity = FindIdentity(netId);
    NetworkBehaviour* behaviour = nullptr;
    const NetworkCalls::Entry* entry = identity ? NetworkCalls::Find(callId, identity->gameObject(), behaviour) : nullptr;
    if (!entry) {
        // Its object is gone here (a scene change on the way), or not of this class.
        reader = NetReader({});
        return true;
    }
    // A client must not run the host's side of a command, so an entry of that kind makes the
    // message malformed.
    if (entry->isCommand) return false;
    return entry->run(*behaviour, reader);
}

// A later registration for the same type replaces the earlier one. ClientDispatch tries its
// built-in types first, so a game's own messages need numbers outside those.
void NetworkSystem::RegisterClientHandler(std::uint16_t type, MessageHandler handler) {
    m_ClientHandlers[type] = std::move(handler);
}

// The handler gets the sending connection and the body. It must read that body to its end, or the
// client that sent it is dropped.
void NetworkSystem::RegisterServerHandler(std::uint16_t type, MessageHandler handler) {
    m_ServerHandlers[type] = std::move(handler);
}

}  // namespace eng
