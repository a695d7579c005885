/*
 * Two transports talk by holding mirrored entries in their link maps, each naming the other object
 * and the id used on its side, so a send is a direct push into the peer's inbox. A process-wide
 * table of ports lets Connect find the listener. No call hands an event straight to the receiver's
 * code: it waits in the inbox until Poll moves it out in arrival order.
 */
#include "engine/network/LoopbackTransport.h"

namespace eng {
namespace {
// Built on first use and shared by the whole process. The pointers do not own their transports;
// Close, which the destructor runs, takes the current port's entry out.
std::map<int, LoopbackTransport*>& Listeners() {
    static std::map<int, LoopbackTransport*> listeners;
    return listeners;
}
}  // namespace

LoopbackTransport::LoopbackTransport() = default;

LoopbackTransport::~LoopbackTransport() { Close(); }

TransportResult LoopbackTransport::Listen(std::uint16_t port, int maxConnections) {
    if (Listeners().contains(port)) return {NetError::NoResources, "port " + std::to_string(port) + " is already in use"};
    Listeners()[port] = this;
    m_Port = port;
    m_MaxConnections = maxConnections;
    return {};
}

// The return value is success on each path. The outcome, refusal included, arrives as an event on
// connection 1 at the caller's next Poll.
TransportResult LoopbackTransport::Connect(const std::string& address, std::uint16_t port) {
    if (address != "localhost" && address != "127.0.0.1" && address != "loopback") {
        Deliver({TransportEvent::Kind::Disconnected, 1, Channel::Reliable, NetError::DnsFailure, {}});
        return {};
    }
    const auto it = Listeners().find(port);
    // A full listener looks the same as an absent one: with a limit of 2 and two links present, a
    // third caller gets Timeout.
    if (it == Listeners().end() || static_cast<int>(it->second->m_Links.size()) >= it->second->m_MaxConnections) {
        Deliver({TransportEvent::Kind::Disconnected, 1, Channel::Reliable, NetError::Timeout, {}});
        return {};
    }
    LoopbackTransport& server = *it->second;
    // Each side has its own numbering. The third client a server accepts is 3 there, while that
    // client calls the server 1. Server ids only count up, so one is not reused after a
    // disconnect.
    const int onServer = server.m_NextConnection++;
    m_Links[1] = Link{&server, onServer, 0};
    server.m_Links[onServer] = Link{this, 1, 0};
    server.Deliver({TransportEvent::Kind::Connected, onServer, Channel::Reliable, NetError::None, {}});
    Deliver({TransportEvent::Kind::Connected, 1, Channel::Reliable, NetError::None, {}});
    return {};
}

void LoopbackTransport::Send(int connection, Channel channel, std::span<const std::uint8_t> message) {
    const auto it = m_Links.find(connection);
    if (it == m_Links.end()) return;
    // Counted before the drop below, so the sender's total includes lost messages while the
    // receiver's does not.
    it->second.bytesSent += message.size();
    if (channel == Channel::Unreliable && dropUnreliable) return;
    it->second.peer->m_BytesReceived += message.size();
    it->second.peer->Deliver({TransportEvent::Kind::Data, it->second.peerConnection, channel, NetError::None,
                              std::vector<std::uint8_t>(message.begin(), message.end())});
}

void LoopbackTransport::Unlink(int connection) {
    const auto it = m_Links.find(connection);
    if (it == m_Links.end()) return;
    // The peer's half goes first, because this entry is what names it.
    it->second.peer->m_Links.erase(it->second.peerConnection);
    m_Links.erase(it);
}

void LoopbackTransport::Disconnect(int connection, NetError reason) {
    const auto it = m_Links.find(connection);
    if (it == m_Links.end()) return;
    // Only the peer is told; the calling side gets no event. This must precede Unlink, which
    // erases the link being read here.
    it->second.peer->Deliver({TransportEvent::Kind::Disconnected, it->second.peerConnection, Channel::Reliable, reason, {}});
    Unlink(connection);
}

void LoopbackTransport::Poll(std::vector<TransportEvent>& out) {
    while (!m_Inbox.empty()) {
        out.push_back(std::move(m_Inbox.front()));
        m_Inbox.pop_front();
    }
}

// Each Disconnect erases the first link, so the loop ends. Events already in the inbox stay there
// and can still be polled.
void LoopbackTransport::Close() {
    while (!m_Links.empty()) Disconnect(m_Links.begin()->first);
    if (m_Port >= 0) {
        Listeners().erase(m_Port);
        m_Port = -1;
    }
}

std::uint64_t LoopbackTransport::BytesSentTo(int connection) const {
    const auto it = m_Links.find(connection);
    return it == m_Links.end() ? 0 : it->second.bytesSent;
}

}  // namespace eng
