#pragma once
// The transport under the network system: connections that carry whole messages on two
// channels. Two implementations: EnetTransport (UDP on ENet, the game's) and LoopbackTransport
// (in memory within one process, for tests and a headless device pair).
//
// A server Listen()s and sees each client as a connection id 1, 2 ...; a client Connect()s and
// sees the server as connection 1. Everything arrives through Poll(), on the main thread.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace eng {

enum class Channel : std::uint8_t {
    Reliable = 0,    // ordered, resent until acknowledged: records, calls, messages
    Unreliable = 1,  // newest wins, may be lost: vehicle placements
};

// Error codes the game shows ("Client error : timeout" for 6, else the number).
enum class NetError : int {
    None = 0,
    NoResources = 4,  // the port is in use, or no socket could be made
    BadMessage = 5,   // a peer sent bytes that make no sense
    Timeout = 6,      // the host never answered, or stopped answering
    VersionMismatch = 9,
    DnsFailure = 11,  // the address does not resolve
    SessionEnded = 12,  // a rejoin the host refused: it runs another game now (it restarted)
    Refused = 13,       // nothing listens at the host's port any more (its machine said so)
};

struct TransportEvent {
    enum class Kind { Connected, Disconnected, Data };
    Kind kind = Kind::Data;
    int connection = 0;
    Channel channel = Channel::Reliable;
    NetError error = NetError::None;  // Disconnected: why (None for a clean disconnect)
    std::vector<std::uint8_t> data;
};

struct TransportResult {
    NetError error = NetError::None;
    std::string message;  // what went wrong, for the log and the player
    explicit operator bool() const { return error == NetError::None; }
};

class Transport {
public:
    // The largest message either side accepts; longer ones drop their sender.
    static constexpr std::size_t kMaxMessageBytes = 64 * 1024;

    virtual ~Transport() = default;
    // Server: accept up to maxConnections clients on port (all local addresses); port 0 takes
    // any free one (ListenPort says which).
    [[nodiscard]] virtual TransportResult Listen(std::uint16_t port, int maxConnections) = 0;
    // Client: start connecting; a Connected or Disconnected event follows (error Timeout for a
    // host that never answers, DnsFailure for a name that does not resolve, Refused when the
    // host's machine says that nothing listens at the port; Refused also ends a connection
    // whose host has stopped).
    [[nodiscard]] virtual TransportResult Connect(const std::string& address, std::uint16_t port) = 0;
    virtual void Send(int connection, Channel channel, std::span<const std::uint8_t> message) = 0;
    // Ends one connection, telling the peer why (its Disconnected event carries reason); no
    // Disconnected event follows for it here.
    virtual void Disconnect(int connection, NetError reason = NetError::None) = 0;
    virtual void Poll(std::vector<TransportEvent>& out) = 0;
    // Pushes queued messages onto the wire now.
    virtual void Flush() = 0;
    // Ends every connection and the socket, telling peers where possible.
    virtual void Close() = 0;
    // The bytes of the messages sent to a connection so far; the transport's own headers are not
    // in it (on ENet and UDP they add about a quarter: see bench_network --download).
    virtual std::uint64_t BytesSentTo(int connection) const = 0;
    // Everything received so far as it arrived, headers in (ENet's datagrams plus UDP and IP).
    virtual std::uint64_t BytesReceived() const = 0;
    // Server: the port it listens on.
    virtual std::uint16_t ListenPort() const = 0;
    // The measured round trip to a connection (a smoothed mean), 0 when none is known.
    virtual double RoundTripSec(int /*connection*/) const { return 0.0; }
};

// ENet on UDP. connectTimeoutSec bounds a connect to a silent host; a connection that stops
// answering times out after peerTimeoutSec.
std::unique_ptr<Transport> MakeEnetTransport(double connectTimeoutSec = 5.0, double peerTimeoutSec = 10.0);

}  // namespace eng
