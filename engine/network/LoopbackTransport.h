#pragma once
// A transport inside one process: a listening LoopbackTransport answers Connect()s made to its
// port by other LoopbackTransports. Messages wait in memory until the receiver's next Poll().
// Tests use it to stand a scripted peer in front of a real server or client, byte for byte.

#include <cstdint>
#include <deque>
#include <map>
#include <memory>

#include "engine/network/Transport.h"

namespace eng {

class LoopbackTransport final : public Transport {
public:
    LoopbackTransport();
    ~LoopbackTransport() override;

    TransportResult Listen(std::uint16_t port, int maxConnections) override;
    TransportResult Connect(const std::string& address, std::uint16_t port) override;
    void Send(int connection, Channel channel, std::span<const std::uint8_t> message) override;
    void Disconnect(int connection, NetError reason = NetError::None) override;
    void Poll(std::vector<TransportEvent>& out) override;
    void Flush() override {}
    void Close() override;
    std::uint64_t BytesSentTo(int connection) const override;
    std::uint64_t BytesReceived() const override { return m_BytesReceived; }
    std::uint16_t ListenPort() const override { return static_cast<std::uint16_t>(m_Port < 0 ? 0 : m_Port); }

    // Knob: every unreliable message is lost (a bad radio link).
    bool dropUnreliable = false;

private:
    struct Link {
        LoopbackTransport* peer = nullptr;
        int peerConnection = 0;  // this link's id on the peer's side
        std::uint64_t bytesSent = 0;
    };
    void Deliver(TransportEvent event) { m_Inbox.push_back(std::move(event)); }
    void Unlink(int connection);

    std::map<int, Link> m_Links;
    std::deque<TransportEvent> m_Inbox;
    int m_Port = -1;
    int m_MaxConnections = 0;
    int m_NextConnection = 1;
    std::uint64_t m_BytesReceived = 0;
};

}  // namespace eng
