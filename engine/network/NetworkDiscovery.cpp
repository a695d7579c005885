/*
 * One non-blocking UDP socket serves either as sender or as listener, and OnUpdate does the work
 * of whichever role is set. Open prepares the socket, the two Start methods choose the role, and
 * StopBroadcast returns the component to idle. The sender paces itself by the unscaled clock. The
 * listener checks packets against its own settings and passes the good ones to
 * OnReceivedBroadcast.
 */
#include "engine/network/NetworkDiscovery.h"

#include <enet/enet.h>

#include <array>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/platform/Platform.h"

namespace eng {
namespace {

// 4 + 2 + 2 + 2 bytes of key, version, sub-version and length. EncodePacket's writes and
// DecodePacket's offsets must add up to this.
constexpr std::size_t kHeaderBytes = 10;

DiscoverySettings& DefaultSettings() {
    static DiscoverySettings settings;
    return settings;
}

// Appends the low bytes of value, lowest first: 7777 (0x1E61) in 4 bytes is 61 1E 00 00.
void Put(std::string& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// Does no bounds check; the caller makes sure that at + bytes lies within the string. The unsigned
// char cast stops bytes from 0x80 up from sign-extending over the higher ones.
std::uint32_t Get(const std::string& in, std::size_t at, int bytes) {
    std::uint32_t value = 0;
    for (int i = 0; i < bytes; ++i) value |= static_cast<std::uint32_t>(static_cast<unsigned char>(in[at + i])) << (8 * i);
    return value;
}

ENetSocket AsSocket(long handle) { return static_cast<ENetSocket>(handle); }

}  // namespace

const DiscoverySettings& NetworkDiscovery::Defaults() { return DefaultSettings(); }

void NetworkDiscovery::SetDefaults(DiscoverySettings settings) { DefaultSettings() = std::move(settings); }

std::string NetworkDiscovery::StripMappedPrefix(std::string address) {
    static constexpr std::string_view kPrefix = "::ffff:";
    // Searches from the start after each removal, so a prefix formed by joining the two remaining
    // ends is removed too.
    for (auto at = address.find(kPrefix); at != std::string::npos; at = address.find(kPrefix))
        address.erase(at, kPrefix.size());
    return address;
}

std::string NetworkDiscovery::EncodePacket(const DiscoverySettings& s) {
    // Cut to the limit DecodePacket accepts, which also keeps the length within its 16-bit field.
    std::string data = s.broadcastData.substr(0, kMaxData);
    std::string packet;
    Put(packet, s.broadcastKey, 4);
    Put(packet, s.broadcastVersion, 2);
    Put(packet, s.broadcastSubVersion, 2);
    Put(packet, static_cast<std::uint32_t>(data.size()), 2);
    return packet + data;
}

bool NetworkDiscovery::DecodePacket(const DiscoverySettings& s, const std::string& packet, std::string& data) {
    if (packet.size() < kHeaderBytes) return false;
    if (Get(packet, 0, 4) != s.broadcastKey || Get(packet, 4, 2) != s.broadcastVersion ||
        Get(packet, 6, 2) != s.broadcastSubVersion)
        return false;
    const std::uint32_t length = Get(packet, 8, 2);
    // The size must match exactly, so both truncated packets and trailing bytes are refused:
    // "HELLO" has to arrive as 15 bytes. data is left untouched on each refusal.
    if (length > kMaxData || packet.size() != kHeaderBytes + length) return false;
    data = packet.substr(kHeaderBytes);
    return true;
}

NetworkDiscovery::~NetworkDiscovery() { StopBroadcast(); }

bool NetworkDiscovery::Initialize() {
    // Runs once per process and keeps the first result, so a failed start is not tried again by
    // later calls.
    static const bool ready = enet_initialize() == 0;
    if (!ready) Log::Error("discovery: the network library did not start");
    return ready;
}

bool NetworkDiscovery::Open(bool listen) {
    // A running component refuses a second start; StopBroadcast has to come first.
    if (IsRunning() || !Initialize()) return false;
    const ENetSocket socket = enet_socket_create(ENET_SOCKET_TYPE_DATAGRAM);
    if (socket == ENET_SOCKET_NULL) {
        Log::Error(std::string("discovery: cannot open a socket to ") + (listen ? "listen" : "broadcast"));
        return false;
    }
    // Receive runs inside the frame, so a socket that waited for data would stall the game.
    enet_socket_set_option(socket, ENET_SOCKOPT_NONBLOCK, 1);
    // Several listeners on one device (two game windows) share the port.
    enet_socket_set_option(socket, listen ? ENET_SOCKOPT_REUSEADDR : ENET_SOCKOPT_BROADCAST, 1);
    if (listen) {
        ENetAddress any{};
        any.host = ENET_HOST_ANY;
        any.port = settings.broadcastPort;
        if (enet_socket_bind(socket, &any) != 0) {
            Log::Error("discovery: cannot listen on port " + std::to_string(settings.broadcastPort) + ": it is in use");
            // m_Socket is not set yet, so StopBroadcast could not close this one later.
            enet_socket_destroy(socket);
            return false;
        }
    }
    m_Socket = static_cast<long>(socket);
    return true;
}

bool NetworkDiscovery::StartAsServer() {
    if (!Open(false)) return false;
    m_IsServer = true;
    // Clears the deadline left by an earlier run, so the first packet does not wait for it.
    m_NextBroadcastSec = 0.0;
    Broadcast();
    return true;
}

bool NetworkDiscovery::StartAsClient() {
    if (!Open(true)) return false;
    m_IsClient = true;
    return true;
}

void NetworkDiscovery::StopBroadcast() {
    // The check makes repeated stops harmless; both OnDisable and the destructor come here.
    if (m_Socket >= 0) enet_socket_destroy(AsSocket(m_Socket));
    m_Socket = -1;
    m_IsServer = false;
    m_IsClient = false;
}

void NetworkDiscovery::OnUpdate() {
    if (m_IsServer) Broadcast();
    else if (m_IsClient) Receive();
}

void NetworkDiscovery::Broadcast() {
    const double now = Time::UnscaledNow();
    if (now < m_NextBroadcastSec) return;
    // Counted from now rather than from the old deadline, so a long frame delays the next packet
    // instead of causing a burst. Sent at 5.3 s with 1000 ms, the next is due at 6.3 s.
    m_NextBroadcastSec = now + settings.broadcastIntervalMs / 1000.0;
    const std::string packet = EncodePacket(settings);
    const std::vector<std::string> targets =
        settings.broadcastAddress.empty() ? Platform::IPv4BroadcastAddresses() : std::vector{settings.broadcastAddress};
    for (const std::string& target : targets) {
        ENetAddress to{};
        to.port = settings.broadcastPort;
        // An address that does not parse is skipped, and the remaining targets still get the
        // packet.
        if (enet_address_set_host_ip(&to, target.c_str()) != 0) continue;
        ENetBuffer buffer{};
        buffer.data = const_cast<char*>(packet.data());
        buffer.dataLength = packet.size();
        enet_socket_send(AsSocket(m_Socket), &to, &buffer, 1);
    }
}

void NetworkDiscovery::Receive() {
    // One byte more than the largest valid packet (10 + 1024), so an overlong one cannot be cut
    // down to a size that passes the check.
    std::array<char, kHeaderBytes + kMaxData + 1> bytes{};
    // A bounded drain per frame: a flood of packets cannot stall the frame.
    for (int i = 0; i < 32 && m_Socket >= 0; ++i) {
        ENetAddress from{};
        ENetBuffer buffer{};
        buffer.data = bytes.data();
        buffer.dataLength = bytes.size();
        const int received = enet_socket_receive(AsSocket(m_Socket), &from, &buffer, 1);
        // Zero means nothing is waiting and a negative value is an error; both end this frame's
        // drain.
        if (received <= 0) return;
        std::string data;
        if (!DecodePacket(settings, std::string(bytes.data(), static_cast<std::size_t>(received)), data)) continue;
        char text[64] = {};
        if (enet_address_get_host_ip(&from, text, sizeof text) != 0) continue;
        // The handler may call StopBroadcast, which is why the loop condition tests the socket
        // again before each receive.
        OnReceivedBroadcast(text, data);
    }
}

}  // namespace eng
