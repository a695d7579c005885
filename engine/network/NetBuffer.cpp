/*
 * Turns values into bytes appended to a growing vector, and reads them back from a borrowed span
 * by moving a position forward. Multi-byte values are put together by shifts, so the format
 * doesn't depend on the machine's byte order. Each write has a read that must mirror its order and
 * width, since no type tags are sent. The first failed read sets a sticky flag that makes later
 * reads fail too.
 */
#include "engine/network/NetBuffer.h"

#include <bit>
#include <cstring>

namespace eng {


void NetWriter::PackedUInt(std::uint32_t value) {
    while (value >= 0x80) {
        // The cast keeps the low seven bits plus the continuation bit: 300 goes out as AC 02.
        m_Bytes.push_back(static_cast<std::uint8_t>(value | 0x80));
        value >>= 7;
    }
    m_Bytes.push_back(static_cast<std::uint8_t>(value));
}

void NetWriter::Float(float value) {
    const auto bits = std::bit_cast<std::uint32_t>(value);
    // Least significant byte first: 1.0f is 3F800000, sent as 00 00 80 3F.
    for (int shift = 0; shift < 32; shift += 8) m_Bytes.push_back(static_cast<std::uint8_t>(bits >> shift));
}

void NetWriter::Double(double value) {
    const auto bits = std::bit_cast<std::uint64_t>(value);
    for (int shift = 0; shift < 64; shift += 8) m_Bytes.push_back(static_cast<std::uint8_t>(bits >> shift));
}

void NetWriter::Colour(Color value) {
    Float(value.r);
    Float(value.g);
    Float(value.b);
    Float(value.a);
}

void NetWriter::String(std::string_view value) {
    if (value.size() > kMaxString) {
        // The size is above the limit here, so value[cut] is the first byte left out and is in
        // range. If it continues a character, the cut moves back to that character's lead byte.
        std::size_t cut = kMaxString;
        // Back off continuation bytes so the cut text stays valid UTF-8.
        while (cut > 0 && (static_cast<unsigned char>(value[cut]) & 0xC0) == 0x80) --cut;
        value = value.substr(0, cut);
    }
    // Written after the cut, so the prefix counts the bytes that follow, not characters.
    PackedUInt(static_cast<std::uint32_t>(value.size()));
    m_Bytes.insert(m_Bytes.end(), value.begin(), value.end());
}

void NetWriter::Int16(std::int16_t value) {
    const auto bits = static_cast<std::uint16_t>(value);
    m_Bytes.push_back(static_cast<std::uint8_t>(bits));
    m_Bytes.push_back(static_cast<std::uint8_t>(bits >> 8));
}

bool NetReader::PackedUInt(std::uint32_t& out) {
    if (!m_Ok) return false;
    std::uint32_t value = 0;
    for (int i = 0; i < 5; ++i) {
        if (m_Pos >= m_Bytes.size()) return Fail();
        const std::uint8_t b = m_Bytes[m_Pos++];
        // The fifth byte holds the top 4 bits only; anything more does not fit 32 bits.
        if (i == 4 && b > 0x0F) return Fail();
        // Group i lands at bit 7 * i: AC 02 gives 0x2C + (2 << 7) = 300.
        value |= static_cast<std::uint32_t>(b & 0x7F) << (7 * i);
        if (!(b & 0x80)) {
            out = value;
            return true;
        }
    }
    return Fail();
}

bool NetReader::PackedInt(std::int32_t& out) {
    std::uint32_t bits = 0;
    if (!PackedUInt(bits)) return false;
    out = static_cast<std::int32_t>(bits);
    return true;
}

bool NetReader::Float(float& out) {
    if (!m_Ok || Remaining() < 4) return Fail();
    std::uint32_t bits = 0;
    for (int shift = 0; shift < 32; shift += 8) bits |= static_cast<std::uint32_t>(m_Bytes[m_Pos++]) << shift;
    out = std::bit_cast<float>(bits);
    return true;
}

bool NetReader::Double(double& out) {
    if (!m_Ok || Remaining() < 8) return Fail();
    std::uint64_t bits = 0;
    // Widened before the shift, because a byte promoted to int can't be shifted by 32 or more.
    for (int shift = 0; shift < 64; shift += 8) bits |= static_cast<std::uint64_t>(m_Bytes[m_Pos++]) << shift;
    out = std::bit_cast<double>(bits);
    return true;
}

bool NetReader::Colour(Color& out) {
    // Filled locally, so a colour cut short leaves the caller's value unchanged.
    Color c;
    if (!Float(c.r) || !Float(c.g) || !Float(c.b) || !Float(c.a)) return false;
    out = c;
    return true;
}

bool NetReader::String(std::string& out) {
    std::uint32_t length = 0;
    if (!PackedUInt(length)) return false;
    // Checked before the copy, so a false length neither reads past the end nor allocates for it.
    if (length > NetWriter::kMaxString || length > Remaining()) return Fail();
    out.assign(reinterpret_cast<const char*>(m_Bytes.data() + m_Pos), length);
    m_Pos += length;
    return true;
}

bool NetReader::Bool(bool& out) {
    std::uint8_t b = 0;
    if (!Byte(b)) return false;
    if (b > 1) return Fail();
    out = b == 1;
    return true;
}

bool NetReader::Byte(std::uint8_t& out) {
    if (!m_Ok || Remaining() < 1) return Fail();
    out = m_Bytes[m_Pos++];
    return true;
}

bool NetReader::Int16(std::int16_t& out) {
    if (!m_Ok || Remaining() < 2) return Fail();
    const auto bits = static_cast<std::uint16_t>(m_Bytes[m_Pos] | (m_Bytes[m_Pos + 1] << 8));
    m_Pos += 2;
    out = static_cast<std::int16_t>(bits);
    return true;
}

bool NetReader::Bytes(std::size_t n, std::span<const std::uint8_t>& out) {
    // Compared with what remains rather than by adding n to the position, which could wrap for a
    // huge n.
    if (!m_Ok || Remaining() < n) return Fail();
    // A view, not a copy: it is valid only while the buffer under the reader lives.
    out = m_Bytes.subspan(m_Pos, n);
    m_Pos += n;
    return true;
}

}  // namespace eng
