#pragma once
// The networking layer: a host (server plus its own local client in one process) and clients on
// a local network, networked objects, replicated variables, remote calls, typed messages. The
// lobby (NetworkLobby.h), LAN discovery (NetworkDiscovery.h) and vehicle placements
// (NetworkPlacement.h) stand on it. It knows nothing of racing.
//
// How the game plugs in
//   - A networked class derives from NetworkBehaviour, writes its replicated variables through
//     SetReplicated and overrides OnSerialize / OnDeserialize with its record (the game keeps
//     every record in net/NetRecords.h). Its object carries a NetworkIdentity on the root.
//   - A template: Prefabs::Register({"Prefabs/Vehicles/MiniCar", build}) as for any object, with a
//     NetworkIdentity on its root. The server makes it with InstantiateNetworked (which records
//     the template path) and calls Spawn(object, owner); each client builds the same template.
//     A vehicle also carries a NetworkPlacement (NetworkPlacement.h) for its body and wheels.
//   - A server command:  NetworkCalls::RegisterCommand<LobbyPlayer>(0x4DBAF3E4, "CmdAvatarChanged",
//       [](LobbyPlayer& p, NetReader& args) {
//           int avatar = 0;
//           if (!NetRecords::ReadAvatarArgs(args, avatar) || !args.Done()) return false;
//           p.DoAvatarChanged(avatar);   // act only on a whole, well-formed message
//           return true;
//       });
//     and the caller:    Command(0x4DBAF3E4, "CmdAvatarChanged",
//                                [&](NetWriter& w) { NetRecords::WriteAvatarArgs(w, avatar); },
//                                [&] { DoAvatarChanged(avatar); });   // runs at once on the host
//   - A client call:     NetworkCalls::RegisterClientCall<LobbyPlayer>(0x122A375B,
//       "RpcUpdateCountdown", handler) (same form); the server calls ClientCall(id, name,
//       writeArgs). A handler returns false for malformed arguments: the sender is dropped.
//   - The class list:    NetworkCalls::RegisterClass("VehicleController") for the consistency
//     check; host and client compare their lists when a client connects.
//   - A typed message:   RegisterClientHandler(48, fn) / RegisterServerHandler(type, fn);
//     SendToClient(connection, type, bytes). Types 0..47 belong to the layer.
//   - A lobby player: derive from NetworkLobbyPlayer, register its template and name it in the
//     lobby manager's settings (NetworkLobby.h).
//
// Wire. Every message is [type: packed unsigned][body]. Bodies of the layer's messages:
//   Spawn        net id, scene id (0: made from a template), template path (only when scene id is
//                0), owned by you (bool), x, y, rotation (floats), then the initial records of the
//                object's networked classes in component order, to the end of the message
//   Destroy      net id
//   Update       net id, then the delta records of its classes in component order
//   Command      call id, net id, arguments (client -> server)
//   ClientCall   call id, net id, arguments (server -> clients)
//   SceneChange  scene name (server -> clients); Ready (client -> server) once it is loaded
//   Hello        the client's networked class names and its scene (client -> server, first of
//                all: anything else before it drops the client; a class list unlike the host's is
//                refused with NetError::VersionMismatch)
//   Placement    see NetworkPlacement.h; lobby messages see NetworkLobby.h
//   Session      game id (string), rejoin token (string), grace (float s), and to a client of
//                version 4 or later the host's layer version (packed) (server -> client, after
//                the hello of a client of layer version 2 or later; to a rejoining one also a copy
//                on the unreliable channel, and another for every copy of its hello)
//   Held         count, then the net ids of the objects whose owners are away (server -> clients
//                of version 2, whenever that set changes and once a client is ready)
//   Live         count, then every net id the server has (server -> a rejoined client, before
//                its spawns: what it holds beyond these is gone)
//   ClockPing    the client's clock when it was sent (double s) (client -> server, unreliable; only
//                once the server has sent a ClockPong)
//   ClockPong    that client clock (-1 for the first, unasked one), the server's clock when the
//                ping arrived and when the pong left, the server's clock when its scene loaded (all
//                double s) (server -> clients of version 3 or later, unreliable; the first reliable)
//
// The host's clock. A client reads the host's clock (Platform::WallSeconds on the host) the way
// NTP does: from each ping and its pong, the round trip less the host's own hold, and the offset
// that makes the two ways equal. Of the last kClockSamples it takes the quicker half by round
// trip (whose two ways can differ least) and averages their offsets: each end reads a datagram
// only at its next frame, and those waits cancel out over several samples. It pings ten times a
// second for its first kQuickPings and after each scene load, then twice a second.
//
// Rejoin. The hello may end in [layer version: packed][game id][rejoin token] (a version 1
// client sends neither, and gets no Session, Held or Live message). A client whose connection
// goes silent (a time-out, not a goodbye) keeps its scene and objects and tries the same address
// every kRejoinAttemptSec until the grace period ends, with the game id and token it was given.
// Meanwhile the server holds that connection's objects where they are (owned by the connection
// that went away, so nothing moves them) and lists them as held. A hello with the token of a held
// or live connection of this game takes those objects over; one with another game's id (the host
// restarted) is refused with NetError::SessionEnded, and the client gives up as it does when the
// grace runs out or the host's port turns out closed. When the grace ends the held connection
// leaves as a lost one does. A rejoining client waits for its Session alone, so nothing on the
// way may wait for a resend: once connected it repeats its hello on the unreliable channel every
// kHelloCopySec until the Session arrives (to a host of version 4 or later, which takes a copy of
// the hello it has as a request for another copy of the Session).
// Every message must be read to its last byte: a short, long or malformed one, an unknown type,
// call id or net id from a client drops that client with one log line; the host goes on. A
// client ends its connection over a malformed reliable message from the host, and drops a
// malformed unreliable one (a damaged datagram) with one log line.
// Changed variables go out at most every 0.1 s per object on the reliable channel, every object
// on the same ticks so that one datagram carries them. A client gets spawns, updates and calls
// only while it has the server's scene loaded.
//
// Connections. The server numbers its clients 1, 2 ...; connection 0 is its own local client,
// which shares the server's objects (the host has one copy of each) and gets its client calls
// and messages without the wire. A client sees the server as connection 1.

#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/network/NetBuffer.h"
#include "engine/network/NetworkBehaviour.h"
#include "engine/network/NetworkIdentity.h"
#include "engine/network/Transport.h"

namespace eng {

// The layer's own message types; the game's start at kFirstGameMessage.
enum class NetMsg : std::uint16_t {
    Spawn = 1,
    Destroy = 2,
    Update = 3,
    Command = 4,
    ClientCall = 5,
    SceneChange = 6,
    Ready = 7,
    Hello = 8,
    Placement = 9,
    LobbyAddPlayer = 10,
    LobbyRemovePlayer = 11,
    LobbyReady = 12,
    LobbyReturn = 13,
    Session = 14,
    Held = 15,
    Live = 16,
    ClockPing = 17,
    ClockPong = 18,
};
// The layer's version that a client announces in its hello (1: none announced).
constexpr std::uint32_t kLayerVersion = 4;
constexpr std::uint16_t kFirstGameMessage = 48;

// What the layer tells its listener (the lobby manager). Every call runs on the main thread in
// the network receive step (or at once, for the host's own client).
class NetworkCallbacks {
public:
    virtual ~NetworkCallbacks() = default;
    virtual void OnStartHost() {}
    virtual void OnStopHost() {}
    // This device's client is connected (also the host's own client, connection 0).
    virtual void OnClientConnect(ConnectionId /*connection*/) {}
    // This device's client lost its connection: the host ended it, or went silent once connected.
    virtual void OnClientDisconnect(ConnectionId /*connection*/) {}
    // The client connection failed: it never came up (NetError::Timeout, 6, for a host that never
    // answered; DnsFailure; VersionMismatch), or the host sent bytes that make no sense
    // (BadMessage).
    virtual void OnClientError(ConnectionId /*connection*/, int /*errorCode*/) {}
    // Server: a client connection arrived or left.
    virtual void OnServerConnect(ConnectionId /*connection*/) {}
    virtual void OnServerDisconnect(ConnectionId /*connection*/) {}
    // Server: a connection has loaded the server's scene and sees its objects.
    virtual void OnServerReady(ConnectionId /*connection*/) {}
    // Server: a connection went silent and is held for the grace period (its objects stay).
    virtual void OnServerHold(ConnectionId /*connection*/) {}
    // Server: the held connection `was` is back as `connection`; its objects are owned by it now.
    virtual void OnServerRejoin(ConnectionId /*connection*/, ConnectionId /*was*/) {}
    // Client: the connection went silent; the layer is trying to get back in.
    virtual void OnClientReconnecting() {}
    // Client: back in the same game, with the same objects.
    virtual void OnClientRejoin() {}
    // Server: its own scene change is done.
    virtual void OnServerSceneChanged(const std::string& /*scene*/) {}
    // Client (the host's own client too): a scene change ordered by the server is done.
    virtual void OnClientSceneChanged(ConnectionId /*connection*/) {}
};

// Remote calls and networked classes, registered once at start (the registry is process-wide).
namespace NetworkCalls {
using Handler = std::function<bool(NetworkBehaviour&, NetReader&)>;
struct Entry {
    std::string name;
    bool isCommand = true;
    const void* classKey = nullptr;                       // the class it belongs to
    std::function<NetworkBehaviour*(GameObject&)> find;  // the class's component on an object
    Handler run;                                          // false: the arguments were malformed
};
// Registering the same call for the same class again replaces it; several classes may share a
// call id (a stand-in and the real lobby player), and a call goes to the one on its object.
void Register(std::uint32_t callId, Entry entry);
// The entry for callId whose class is on object, with that component; nullptr when none.
const Entry* Find(std::uint32_t callId, GameObject& object, NetworkBehaviour*& behaviour);
// Any entry for callId (for its name in a log line); nullptr when the id is unknown.
const Entry* FindAny(std::uint32_t callId);

template <class T>
void RegisterCall(std::uint32_t callId, std::string name, bool isCommand, std::function<bool(T&, NetReader&)> run) {
    Register(callId, {std::move(name), isCommand, ComponentTypeKey<T>(),
                      [](GameObject& o) -> NetworkBehaviour* { return o.GetComponent<T>(); },
                      [run](NetworkBehaviour& b, NetReader& r) { return run(static_cast<T&>(b), r); }});
}
template <class T>
void RegisterCommand(std::uint32_t callId, std::string name, std::function<bool(T&, NetReader&)> run) {
    RegisterCall<T>(callId, std::move(name), true, std::move(run));
}
template <class T>
void RegisterClientCall(std::uint32_t callId, std::string name, std::function<bool(T&, NetReader&)> run) {
    RegisterCall<T>(callId, std::move(name), false, std::move(run));
}

// Networked class names for the consistency check, in registration order.
void RegisterClass(std::string name);
const std::vector<std::string>& Classes();

// The bytes of a command or client call after the framing: call id, net id, arguments.
std::vector<std::uint8_t> CallBody(std::uint32_t callId, std::uint32_t netId, std::span<const std::uint8_t> args);
}  // namespace NetworkCalls

struct NetworkSettings {
    std::uint16_t port = 7777;
    int maxConnections = 8;          // clients at once
    double sendIntervalSec = 0.1;    // changed variables, per object
    bool checkClasses = true;        // compare networked class lists on connect
    double rejoinGraceSec = 60.0;    // how long a silent connection is held (0: not at all)
};

class NetworkSystem final : public EngineSystem {
public:
    using MessageHandler = std::function<bool(ConnectionId, NetReader&)>;  // false: malformed
    using TransportFactory = std::function<std::unique_ptr<Transport>()>;

    // makeTransport builds a fresh transport for each host or join (ENet by default).
    explicit NetworkSystem(Engine& engine, TransportFactory makeTransport = {});
    ~NetworkSystem() override;
    NetworkSystem(const NetworkSystem&) = delete;
    NetworkSystem& operator=(const NetworkSystem&) = delete;

    // The one live system, or nullptr.
    static NetworkSystem* Current();

    NetworkSettings settings;
    void SetCallbacks(NetworkCallbacks* callbacks) { m_Callbacks = callbacks; }

    // --- Starting and stopping ------------------------------------------------------------
    // Host: listens on settings.port and connects its own client. A port in use gives
    // NetError::NoResources with a message; nothing is left running.
    [[nodiscard]] TransportResult StartHost();
    // Client: starts connecting; OnClientConnect or OnClientError follows (DnsFailure for an
    // address that does not resolve, logged with the name; Timeout for a host that never answers).
    [[nodiscard]] TransportResult StartClient(const std::string& address, std::uint16_t port);
    void StopHost();
    void StopClient();
    // Stops whichever role runs; the same as StopHost or StopClient.
    void Stop();
    bool IsServerActive() const { return m_Role == NetworkRole::Host; }
    bool IsClientActive() const { return m_ClientConnected; }
    bool IsConnecting() const { return m_Role == NetworkRole::Client && !m_ClientConnected; }
    NetworkRole Role() const { return m_Role; }
    // Host: the port it listens on (settings.port, or the one picked when that was 0).
    std::uint16_t Port() const { return m_Transport && m_Role == NetworkRole::Host ? m_Transport->ListenPort() : 0; }
    // Server: the connection ids of the connected clients, local one (0) first.
    std::vector<ConnectionId> Connections() const;
    bool IsConnectionReady(ConnectionId connection) const;
    // Client: trying to get back into the game after its connection went silent.
    bool IsRejoining() const { return m_Rejoining; }
    // Client: this game would take it back if its connection went silent.
    bool CanRejoin() const { return m_Role == NetworkRole::Client && !m_Session.token.empty() && m_Session.graceSec > 0.0; }
    // The object's owner is away and held (server), or the server says so (client).
    bool IsHeld(std::uint32_t netId) const;
    // The host's clock at the start of this frame, as well as this device knows it (NaN before
    // a first pong): the host reads its own. HostSceneSeconds: how long the host's scene has
    // been loaded, by that clock (NaN until a pong for the scene this device is in).
    double HostClockSec() const;
    double HostSceneSeconds() const;
    // The round trip of the ping the host's clock is read from (0 on the host).
    double HostClockRoundTripSec() const;
    // Client: seconds since anything came from the host (0 while not connected), and the
    // game time (Time::UnscaledNow) when it last did.
    double SilentForSec() const;
    double LastHeardSec() const { return m_LastHeardSec; }
    // This device's clock at the start of this frame.
    double FrameWallSec() const { return m_FrameWallSec; }
    // Server: this game's id (new at every StartHost).
    const std::string& GameId() const { return m_GameId; }
    // Server: closes one client's connection (kick, misbehaviour).
    void DisconnectClient(ConnectionId connection, std::string_view why = {});

    // --- Objects --------------------------------------------------------------------------
    // Server: gives the object (root with a NetworkIdentity, made from the template at
    // templatePath) a net id and creates it on every ready client with its initial records.
    // owner: the connection whose client commands it (kNoConnection: host-driven).
    void Spawn(GameObject& object, ConnectionId owner = kNoConnection);
    // Server: destroys the object here and on every client.
    void Despawn(GameObject& object);
    NetworkIdentity* FindIdentity(std::uint32_t netId) const;
    // Server: the objects a connection owns.
    std::vector<NetworkIdentity*> OwnedBy(ConnectionId connection) const;

    // --- Scenes ---------------------------------------------------------------------------
    // Server: loads the scene here and on every client (at the end of this frame).
    void ServerChangeScene(const std::string& scene);
    const std::string& NetworkScene() const { return m_NetworkScene; }

    // --- Messages -------------------------------------------------------------------------
    void RegisterClientHandler(std::uint16_t type, MessageHandler handler);
    void RegisterServerHandler(std::uint16_t type, MessageHandler handler);
    // Server -> one client (the host's own client gets it at once).
    void SendToClient(ConnectionId connection, std::uint16_t type, std::span<const std::uint8_t> body,
                      Channel channel = Channel::Reliable);
    void SendToAllClients(std::uint16_t type, std::span<const std::uint8_t> body, Channel channel = Channel::Reliable);
    // Client -> server (on the host: handled at once as connection 0).
    void SendToServer(std::uint16_t type, std::span<const std::uint8_t> body, Channel channel = Channel::Reliable);

    // --- Internals the layer's own components use -----------------------------------------
    // NetworkBehaviour::Command / ClientCall.
    void SendCommand(NetworkBehaviour& behaviour, std::uint32_t callId, std::span<const std::uint8_t> args);
    void SendClientCall(NetworkBehaviour& behaviour, std::uint32_t callId, std::span<const std::uint8_t> args);
    void ForgetIdentity(NetworkIdentity& identity);
    // Runs first in every network send step (the placements gather their message there).
    void AddSendHook(std::function<void()> hook) { m_SendHooks.push_back(std::move(hook)); }
    // Server: runs when a held connection is back (as `connection`), right after its Session.
    void AddRejoinHook(std::function<void(ConnectionId)> hook) { m_RejoinHooks.push_back(std::move(hook)); }
    // Server: the connection has the object.
    bool Sees(ConnectionId connection, std::uint32_t netId) const;
    // Tells systems apart even when one is made where another was.
    std::uint64_t Serial() const { return m_Serial; }
    // The measured round trip to a connection (a client: to its server, connection 1); 0 for the
    // host's own client and when nothing is known yet.
    double RoundTripSec(ConnectionId connection) const;
    // Message bytes sent to a client connection so far, without the transport's headers.
    std::uint64_t BytesSentTo(ConnectionId connection) const;
    Transport* GetTransport() const { return m_Transport.get(); }

    // Frames one message: [type][body].
    static std::vector<std::uint8_t> Frame(std::uint16_t type, std::span<const std::uint8_t> body);

    // EngineSystem
    void OnNetworkReceive() override;
    void OnNetworkSend() override;
    void OnSceneLoaded(Scene& scene) override;

private:
    struct Connection {
        bool isReady = false;        // has the server's scene loaded and sees its objects
        bool classesChecked = false;
        std::vector<std::uint32_t> visible;  // net ids spawned on it
        std::uint32_t version = 1;   // the layer version its hello announced
        std::string token;           // what it gives to rejoin
        bool rejoined = false;       // came back; the next ready tells it what is still there
    };
    struct Held {
        ConnectionId was = kNoConnection;
        double until = 0.0;
    };
    struct Session {
        std::string gameId;
        std::string token;
        double graceSec = 0.0;
        std::uint32_t hostVersion = 2;  // the host's layer version, as far as its Session says
    };
    struct ClockSample {
        double roundTripSec;
        double offsetSec;  // host clock - ours
    };
    struct Pong {
        ConnectionId to;
        double clientSec;
        double arrivedSec;
    };
    static constexpr std::size_t kClockSamples = 40;
    static constexpr int kQuickPings = 30;
    static constexpr int kQuickPingsAfterLoad = 10;
    static constexpr double kQuickPingSec = 0.1;
    static constexpr double kPingSec = 0.5;
    static constexpr double kRejoinAttemptSec = 0.05;
    static constexpr std::size_t kMaxRejoinAttempts = 6;
    static constexpr double kHelloCopySec = 0.05;

    void HandleEvent(TransportEvent& event);
    void ClientConnected();
    void HoldConnection(ConnectionId connection);
    void ReleaseExpiredHolds();
    void SendHeld(ConnectionId only = kNoConnection);
    void BeginRejoin();
    void RunRejoinAttempts();
    bool ClientSession(NetReader& reader);
    bool ClientHeld(NetReader& reader);
    bool ClientLive(NetReader& reader);
    bool ClientClockPong(NetReader& reader);
    void SendClock();
    void SendSession(ConnectionId to, Channel channel);
    void SendHelloCopy();
    void HandleServerMessage(ConnectionId from, std::span<const std::uint8_t> message);
    void HandleClientMessage(std::span<const std::uint8_t> message, Channel channel = Channel::Reliable);
    bool ServerDispatch(ConnectionId from, std::uint16_t type, NetReader& reader);
    bool ClientDispatch(std::uint16_t type, NetReader& reader);
    bool ClientSpawn(NetReader& reader);
    bool ClientUpdate(NetReader& reader);
    bool ClientCallReceived(NetReader& reader);
    bool ServerCommandReceived(ConnectionId from, NetReader& reader);
    bool ServerHello(ConnectionId from, NetReader& reader);
    void DropClient(ConnectionId connection, std::string_view why);
    void ClientFailed(NetError error, std::string_view why);
    void ServerConnectionGone(ConnectionId connection);
    void SetServerReady(ConnectionId connection);
    void SpawnOn(ConnectionId connection, NetworkIdentity& identity);
    std::vector<std::uint8_t> SpawnMessage(NetworkIdentity& identity, ConnectionId to);
    static void WriteRecords(GameObject& object, NetWriter& writer, bool initial, bool* anything = nullptr);
    static bool ReadRecords(GameObject& object, NetReader& reader, bool initial);
    void SendRaw(ConnectionId connection, std::span<const std::uint8_t> message, Channel channel);
    void NumberSceneObjects(Scene& scene);
    void ResetSession();

    Engine& m_Engine;
    TransportFactory m_MakeTransport;
    std::unique_ptr<Transport> m_Transport;
    NetworkCallbacks* m_Callbacks = nullptr;
    NetworkRole m_Role = NetworkRole::None;
    bool m_ClientConnected = false;
    std::map<ConnectionId, Connection> m_Connections;  // server side
    std::unordered_map<std::uint32_t, NetworkIdentity*> m_Objects;
    std::unordered_map<std::uint32_t, NetworkIdentity*> m_SceneObjects;  // by scene id
    std::uint32_t m_NextNetId = 1;
    std::map<std::uint16_t, MessageHandler> m_ClientHandlers;
    std::map<std::uint16_t, MessageHandler> m_ServerHandlers;
    std::string m_NetworkScene;
    std::string m_JoinAddress;
    bool m_SceneChanging = false;
    std::vector<TransportEvent> m_Events;
    std::vector<std::function<void()>> m_SendHooks;
    std::vector<std::function<void(ConnectionId)>> m_RejoinHooks;
    std::uint64_t m_Serial = 0;
    // Server: this game's id, and the connections away for their grace period, by token.
    std::string m_GameId;
    std::map<std::string, Held> m_Held;
    // Client: how to rejoin, and the attempts under way.
    Session m_Session;
    std::uint16_t m_JoinPort = 0;
    bool m_Rejoining = false;
    double m_RejoinUntil = 0.0;
    double m_NextAttemptAt = 0.0;
    std::vector<std::unique_ptr<Transport>> m_Attempts;
    std::vector<std::uint32_t> m_HeldIds;
    std::vector<std::uint8_t> m_Hello;  // the framed hello, for its copies while rejoining
    double m_NextHelloCopyAt = 0.0;
    bool m_DamagedNoted = false;
    // The host's clock: this frame's start, the server's pongs due, a client's samples.
    double m_FrameWallSec = 0.0;
    double m_LastHeardSec = 0.0;
    double m_SceneLoadedSec = 0.0;  // this device's clock when its scene loaded
    std::vector<Pong> m_Pongs;
    std::vector<ClockSample> m_ClockSamples;
    double m_HostClockOffsetSec = 0.0;
    double m_HostClockRoundTripSec = 0.0;
    bool m_HostHasClock = false;
    double m_HostSceneStartSec = std::numeric_limits<double>::quiet_NaN();
    double m_NextPingAt = 0.0;
    int m_PingsSent = 0;
};

}  // namespace eng
