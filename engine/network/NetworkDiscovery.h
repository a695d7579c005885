#pragma once
// LAN discovery: a host announces itself by UDP broadcast; a searching client listens and learns
// the host's address from the sender of a received broadcast.
//
// Packet (little-endian): key u32, version u16, sub-version u16, data length u16, data bytes.
// A packet of another size, key, version or sub-version is ignored: the key keeps other
// programs' broadcasts out. The defaults (port 47777, version 1, sub-version 1, every 1000 ms,
// data "HELLO") come from SetDefaults, which the game fills from its configuration at start; a
// component takes them when it is made.
//
// The broadcast goes to broadcastAddress, or, when that is empty, to the broadcast address of
// each of the device's IPv4 interfaces (loopback excluded). Tests set 127.255.255.255.

#include <cstdint>
#include <string>

#include "engine/core/Component.h"

namespace eng {

struct DiscoverySettings {
    std::uint16_t broadcastPort = 47777;
    std::uint32_t broadcastKey = 7777;
    std::uint16_t broadcastVersion = 1;
    std::uint16_t broadcastSubVersion = 1;
    int broadcastIntervalMs = 1000;
    std::string broadcastData = "HELLO";
    std::string broadcastAddress;  // empty: every IPv4 interface's subnet broadcast address
};

class NetworkDiscovery : public Component {
public:
    static constexpr std::size_t kMaxData = 1024;

    NetworkDiscovery() : settings(Defaults()) {}
    ~NetworkDiscovery() override;

    static const DiscoverySettings& Defaults();
    static void SetDefaults(DiscoverySettings settings);
    // The dotted form of a sender address: every "::ffff:" removed (an IPv4 address in IPv6 form).
    static std::string StripMappedPrefix(std::string address);

    DiscoverySettings settings;

    // Makes the socket layer ready; false (and logs) when it cannot.
    bool Initialize();
    // Broadcasts settings.broadcastData every interval from now on. False (and logs) on failure.
    bool StartAsServer();
    // Listens on settings.broadcastPort. False (and logs) when the port cannot be bound.
    bool StartAsClient();
    void StopBroadcast();
    bool IsRunning() const { return m_Socket >= 0; }
    bool IsServer() const { return m_IsServer; }
    bool IsClient() const { return m_IsClient; }

    // A good broadcast arrived (listening side). fromAddress is the sender's address text.
    virtual void OnReceivedBroadcast(const std::string& /*fromAddress*/, const std::string& /*data*/) {}

    // The packet bytes for these settings, and the check a listener makes (tests use both).
    static std::string EncodePacket(const DiscoverySettings& settings);
    // The data text when packet is a good broadcast for settings.
    static bool DecodePacket(const DiscoverySettings& settings, const std::string& packet, std::string& data);

protected:
    void OnUpdate() override;
    void OnDisable() override { StopBroadcast(); }

private:
    bool Open(bool listen);
    void Broadcast();
    void Receive();

    long m_Socket = -1;  // the socket layer's handle, -1 when not running
    bool m_IsServer = false;
    bool m_IsClient = false;
    double m_NextBroadcastSec = 0.0;
};

}  // namespace eng
