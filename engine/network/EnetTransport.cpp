// The game's transport: ENet over UDP, two channels (reliable ordered, unreliable sequenced).

#include <enet/enet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <thread>

#include "engine/core/Log.h"
#include "engine/network/Transport.h"

namespace eng {
namespace {

constexpr std::size_t kChannels = 2;
// A resend waits the round trip plus four times its variance: 200 ms until one is measured.
constexpr enet_uint32 kAssumedRoundTripMs = 100;
constexpr enet_uint32 kAssumedRoundTripVarianceMs = 25;
// IPv4 and UDP headers, which ENet's byte counts leave out.
constexpr std::uint64_t kUdpIpHeaderBytes = 28;
// The data word of a disconnect we make on purpose: this plus the reason. ENet reports a time-out
// with 0.
constexpr enet_uint32 kDeliberate = 1000;
constexpr int kMaxEventsPerPoll = 4096;

// A steady clock, so changing the system time can't trigger or delay the connect deadline.
double SteadySeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

bool EnetReady() {
    // Runs once per process, on first use, and a failure is remembered rather than retried.
    static const bool ready = enet_initialize() == 0;
    return ready;
}

class EnetTransport final : public Transport {
public:
    EnetTransport(double connectTimeoutSec, double peerTimeoutSec)
        : m_ConnectTimeoutSec(connectTimeoutSec), m_PeerTimeoutSec(peerTimeoutSec) {}
    ~EnetTransport() override { Close(); }

    TransportResult Listen(std::uint16_t port, int maxConnections) override {
        if (!EnetReady()) return {NetError::NoResources, "the network library did not start"};
        ENetAddress address{};
        address.host = ENET_HOST_ANY;
        address.port = port;
        m_Host = enet_host_create(&address, static_cast<std::size_t>(maxConnections), kChannels, 0, 0);
        if (!m_Host)
            return {NetError::NoResources, "cannot host on port " + std::to_string(port) +
                                               ": the port is in use or not allowed"};
        Limit();
        PrimeIdlePeers();
        return {};
    }

    TransportResult Connect(const std::string& text, std::uint16_t port) override {
        if (!EnetReady()) return {NetError::NoResources, "the network library did not start"};
        m_Host = enet_host_create(nullptr, 1, kChannels, 0, 0);
        if (!m_Host) return {NetError::NoResources, "cannot open a network socket"};
        Limit();
        // The host machine's word that nothing listens at the port (a stopped game) reaches us:
        // a closed port is told from a silent link at once.
        const int on = 1;
        (void)setsockopt(m_Host->socket, IPPROTO_IP, IP_RECVERR, &on, sizeof on);
        m_ConnectDeadline = SteadySeconds() + m_ConnectTimeoutSec;
        ENetAddress address{};
        address.port = port;
        const std::string host = text == "localhost" ? "127.0.0.1" : text;
        if (enet_address_set_host_ip(&address, host.c_str()) == 0) return StartConnect(address);
        // A name is looked up off the main thread: a slow or silent name server must not
        // freeze the game. The lookup owns its result, so a transport closed meanwhile is fine.
        auto lookup = std::make_shared<Lookup>();
        m_Lookup = lookup;
        std::thread([lookup, host, port] {
            ENetAddress found{};
            const bool ok = enet_address_set_host(&found, host.c_str()) == 0;
            found.port = port;
            lookup->address = found;
            lookup->state.store(ok ? Lookup::kFound : Lookup::kFailed, std::memory_order_release);
        }).detach();
        return {};
    }

    void Send(int connection, Channel channel, std::span<const std::uint8_t> message) override {
        const auto it = m_Peers.find(connection);
        // Messages to unknown or not yet connected peers are dropped silently.
        if (it == m_Peers.end() || it->second->state != ENET_PEER_STATE_CONNECTED) return;
        // With no flag set, ENet sends unreliably but in sequence, discarding late packets.
        const enet_uint32 flags = channel == Channel::Reliable ? ENET_PACKET_FLAG_RELIABLE : 0;
        ENetPacket* packet = enet_packet_create(message.data(), message.size(), flags);
        if (!packet) return;
        // ENet takes ownership of the packet only when this succeeds; after a failure it has to be
        // freed here.
        if (enet_peer_send(it->second, static_cast<enet_uint8>(channel), packet) != 0) {
            enet_packet_destroy(packet);
            return;
        }
        // Counts message bytes without headers, once queued. The entry outlives the connection, so
        // BytesSentTo still answers after a disconnect.
        m_Sent[connection] += message.size();
    }

    void Disconnect(int connection, NetError reason) override {
        const auto it = m_Peers.find(connection);
        if (it == m_Peers.end()) return;
        // Cleared first, so ENet's later disconnect event reads id 0 and Poll reports nothing: the
        // caller already knows.
        it->second->data = nullptr;
        enet_peer_disconnect(it->second, kDeliberate + static_cast<enet_uint32>(reason));
        m_Peers.erase(it);
        // Sends the notice now instead of at the next Poll.
        enet_host_flush(m_Host);
    }

    void Poll(std::vector<TransportEvent>& out) override {
        if (!m_Host) return;
        if (m_Lookup) {
            const int state = m_Lookup->state.load(std::memory_order_acquire);
            if (state == Lookup::kFound) {
                const ENetAddress address = m_Lookup->address;
                m_Lookup.reset();
                if (TransportResult started = StartConnect(address); !started) {
                    m_ConnectDeadline = 0.0;
                    out.push_back({TransportEvent::Kind::Disconnected, 1, Channel::Reliable, started.error, {}});
                }
            } else if (state == Lookup::kFailed) {
                m_Lookup.reset();
                m_ConnectDeadline = 0.0;
                out.push_back({TransportEvent::Kind::Disconnected, 1, Channel::Reliable, NetError::DnsFailure, {}});
            }
        }
        ENetEvent event;
        // A bounded number per frame: a peer flooding us delays itself, not the frame.
        int budget = kMaxEventsPerPoll;
        int served = 0;
        while (m_Host && budget-- > 0 && (served = enet_host_service(m_Host, &event, 0)) > 0) {
            switch (event.type) {
            case ENET_EVENT_TYPE_CONNECT: {
                Unthrottled(event.peer);
                int id = 1;
                if (m_ConnectDeadline < 0.0) {  // server side: a new client
                    id = m_NextConnection++;
                    Timeouts(event.peer);
                    m_Peers[id] = event.peer;
                    event.peer->data = reinterpret_cast<void*>(static_cast<std::intptr_t>(id));
                } else {
                    m_ConnectDeadline = 0.0;
                }
                out.push_back({TransportEvent::Kind::Connected, id, Channel::Reliable, NetError::None, {}});
                break;
            }
            case ENET_EVENT_TYPE_DISCONNECT: {
                const int id = static_cast<int>(reinterpret_cast<std::intptr_t>(event.peer->data));
                if (id == 0) break;  // one we ended ourselves
                event.peer->data = nullptr;
                m_Peers.erase(id);
                // A peer that ends on purpose says so (kDeliberate + reason); a silent one
                // times out, and so does a host that never let us in.
                NetError why = NetError::Timeout;
                if (event.data >= kDeliberate && m_ConnectDeadline <= 0.0)
                    why = static_cast<NetError>(event.data - kDeliberate);
                out.push_back({TransportEvent::Kind::Disconnected, id, Channel::Reliable, why, {}});
                break;
            }
            case ENET_EVENT_TYPE_RECEIVE: {
                const int id = static_cast<int>(reinterpret_cast<std::intptr_t>(event.peer->data));
                if (id != 0) {
                    TransportEvent data{TransportEvent::Kind::Data, id,
                                        event.channelID == 0 ? Channel::Reliable : Channel::Unreliable, NetError::None, {}};
                    data.data.assign(event.packet->data, event.packet->data + event.packet->dataLength);
                    out.push_back(std::move(data));
                }
                enet_packet_destroy(event.packet);
                break;
            }
            case ENET_EVENT_TYPE_NONE: break;
            }
        }
        if (m_Host && m_ConnectDeadline < 0.0) PrimeIdlePeers();
        if (served < 0 && errno == ECONNREFUSED && m_ConnectDeadline >= 0.0 && m_Peers.contains(1)) {
            // A client whose host's port is closed: no game runs there (any more).
            const NetError why = NetError::Refused;
            m_Lookup.reset();
            for (auto& [id, peer] : m_Peers) {
                peer->data = nullptr;
                enet_peer_reset(peer);
            }
            m_Peers.clear();
            m_ConnectDeadline = 0.0;
            out.push_back({TransportEvent::Kind::Disconnected, 1, Channel::Reliable, why, {}});
            return;
        }
        if (m_ConnectDeadline > 0.0 && SteadySeconds() > m_ConnectDeadline) {
            // The host never answered (or its name never came back).
            m_Lookup.reset();
            for (auto& [id, peer] : m_Peers) enet_peer_reset(peer);
            m_Peers.clear();
            m_ConnectDeadline = 0.0;
            out.push_back({TransportEvent::Kind::Disconnected, 1, Channel::Reliable, NetError::Timeout, {}});
        }
    }

    void Flush() override {
        if (m_Host) enet_host_flush(m_Host);
    }

    // Calling it again does nothing, which lets the destructor call it after an explicit Close.
    void Close() override {
        if (!m_Host) return;
        for (auto& [id, peer] : m_Peers) {
            peer->data = nullptr;
            // The immediate form doesn't wait for the peer's answer, which could not be received
            // once the host is destroyed below.
            enet_peer_disconnect_now(peer, kDeliberate);
        }
        m_Peers.clear();
        enet_host_flush(m_Host);
        enet_host_destroy(m_Host);
        m_Host = nullptr;
    }

    std::uint64_t BytesSentTo(int connection) const override {
        const auto it = m_Sent.find(connection);
        return it == m_Sent.end() ? 0 : it->second;
    }

    std::uint16_t ListenPort() const override {
        // Asks the socket itself, since the port requested may have been 0. Returns 0 when there
        // is no host.
        ENetAddress bound{};
        if (!m_Host || enet_socket_get_address(m_Host->socket, &bound) != 0) return 0;
        return bound.port;
    }

    double RoundTripSec(int connection) const override {
        const auto it = m_Peers.find(connection);
        if (it == m_Peers.end() || it->second->state != ENET_PEER_STATE_CONNECTED) return 0.0;
        return it->second->roundTripTime / 1000.0;
    }

    std::uint64_t BytesReceived() const override {
        if (!m_Host) return 0;
        // 1000 bytes in 10 datagrams count as 1000 + 10 * 28 = 1280.
        return m_Host->totalReceivedData + kUdpIpHeaderBytes * m_Host->totalReceivedPackets;
    }

private:
    // Shared by the transport and the detached lookup thread, and freed by whichever lets go last.
    struct Lookup {
        static constexpr int kPending = 0, kFound = 1, kFailed = 2;
        std::atomic<int> state{kPending};
        ENetAddress address{};
    };

    TransportResult StartConnect(const ENetAddress& address) {
        ENetPeer* peer = enet_host_connect(m_Host, &address, kChannels, 0);
        if (!peer) return {NetError::NoResources, "cannot start a connection"};
        Prime(peer);
        Timeouts(peer);
        m_Peers[1] = peer;
        peer->data = reinterpret_cast<void*>(static_cast<std::intptr_t>(1));
        return {};
    }

    void Limit() {
        m_Host->maximumPacketSize = kMaxMessageBytes;
        m_Host->maximumWaitingData = 8 * kMaxMessageBytes;
    }
    // ENet drops unreliable packets at random while round trips vary more than they did: on a link
    // with jitter that silenced the placements for seconds at a time. Ours are few and small, so
    // every one goes (set on both ends: the call tells the other side too).
    static void Unthrottled(ENetPeer* peer) {
        enet_peer_throttle_configure(peer, ENET_PEER_PACKET_THROTTLE_INTERVAL, ENET_PEER_PACKET_THROTTLE_SCALE, 0);
        peer->packetThrottle = ENET_PEER_PACKET_THROTTLE_SCALE;
    }
    // A peer with no round trip measured yet: ENet assumes 500 ms, so the first lost handshake
    // datagram waited half a second, then one more, before it went again. On the host that is the
    // answer to a connect (its acknowledgement lost, the host holds back the client's hello until
    // the answer has gone again and been acknowledged); on a client, its connect and its hello.
    // Assume a LAN's round trip instead; the first acknowledgements correct it.
    static void Prime(ENetPeer* peer) {
        if (peer->roundTripTime != ENET_PEER_DEFAULT_ROUND_TRIP_TIME || peer->roundTripTimeVariance != 0) return;
        peer->roundTripTime = kAssumedRoundTripMs;
        peer->lastRoundTripTime = kAssumedRoundTripMs;
        peer->roundTripTimeVariance = kAssumedRoundTripVarianceMs;
        peer->lastRoundTripTimeVariance = kAssumedRoundTripVarianceMs;
    }
    // A host's peer is made, and answers the connect, inside the service call that reads the
    // connect: the idle peers are primed beforehand (ENet sets them back to its defaults when a
    // connection ends).
    void PrimeIdlePeers() {
        for (std::size_t i = 0; i < m_Host->peerCount; ++i)
            if (m_Host->peers[i].state == ENET_PEER_STATE_DISCONNECTED) Prime(&m_Host->peers[i]);
    }
    void Timeouts(ENetPeer* peer) {
        const auto ms = static_cast<enet_uint32>(m_PeerTimeoutSec * 1000.0);
        enet_peer_timeout(peer, 0, ms / 2, ms);
    }

    double m_ConnectTimeoutSec;
    double m_PeerTimeoutSec;
    ENetHost* m_Host = nullptr;
    // The peers belong to m_Host, so these pointers must not be used after it is destroyed.
    std::map<int, ENetPeer*> m_Peers;
    std::map<int, std::uint64_t> m_Sent;
    // Only counts up, so a server never gives a departed client's id to a new one.
    int m_NextConnection = 1;
    double m_ConnectDeadline = -1.0;  // client: > 0 while connecting, 0 once in; server: -1
    std::shared_ptr<Lookup> m_Lookup;  // a name being looked up
};

}  // namespace

// Opens no socket; that waits for Listen or Connect.
std::unique_ptr<Transport> MakeEnetTransport(double connectTimeoutSec, double peerTimeoutSec) {
    return std::make_unique<EnetTransport>(connectTimeoutSec, peerTimeoutSec);
}

}  // namespace eng
