#pragma once
// The byte encodings every network payload is made of, write and read side by side.
//
//   packed unsigned   7 bits per byte, least significant group first, high bit set on every byte
//                     but the last; a 32-bit value takes 1 to 5 bytes (0..127 is one byte,
//                     128 is 80 01). A signed integer travels as its 32-bit pattern.
//   float             IEEE 754 single, 4 bytes, little-endian
//   colour            four floats r, g, b, a
//   string            packed unsigned byte length, then the UTF-8 bytes; at most kMaxString
//   bool              one byte, 0 or 1
//   byte              one byte
//
// NetReader never trusts its bytes: a read past the end, a packed integer that does not end
// within 5 bytes or overflows 32 bits, a string over the limit, a bool other than 0 or 1 all
// fail. A failed read returns false and leaves the reader failed (Ok() false) for good, so a
// chain of reads can be checked once at the end.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"

namespace eng {

class NetWriter {
public:
    static constexpr std::size_t kMaxString = 512;

    void PackedUInt(std::uint32_t value);
    // A signed value as its 32-bit pattern (the countdown's -1 is FF FF FF FF 0F).
    void PackedInt(std::int32_t value) { PackedUInt(static_cast<std::uint32_t>(value)); }
    void Float(float value);
    void Double(double value);
    void Colour(Color value);
    // Longer texts are cut at kMaxString bytes (on a character boundary), so a peer never gets
    // a string it must refuse.
    void String(std::string_view value);
    void Bool(bool value) { Byte(value ? 1 : 0); }
    void Byte(std::uint8_t value) { m_Bytes.push_back(value); }
    void Int16(std::int16_t value);
    void Bytes(std::span<const std::uint8_t> bytes) { m_Bytes.insert(m_Bytes.end(), bytes.begin(), bytes.end()); }

    const std::vector<std::uint8_t>& Data() const { return m_Bytes; }
    std::vector<std::uint8_t> Take() { return std::move(m_Bytes); }
    std::size_t Size() const { return m_Bytes.size(); }
    void Clear() { m_Bytes.clear(); }

private:
    std::vector<std::uint8_t> m_Bytes;
};

class NetReader {
public:
    explicit NetReader(std::span<const std::uint8_t> bytes) : m_Bytes(bytes) {}

    [[nodiscard]] bool PackedUInt(std::uint32_t& out);
    [[nodiscard]] bool PackedInt(std::int32_t& out);
    [[nodiscard]] bool Float(float& out);
    [[nodiscard]] bool Double(double& out);
    [[nodiscard]] bool Colour(Color& out);
    [[nodiscard]] bool String(std::string& out);
    [[nodiscard]] bool Bool(bool& out);
    [[nodiscard]] bool Byte(std::uint8_t& out);
    [[nodiscard]] bool Int16(std::int16_t& out);
    // The next n bytes, or an empty span (and failure) when fewer remain.
    [[nodiscard]] bool Bytes(std::size_t n, std::span<const std::uint8_t>& out);

    bool Ok() const { return m_Ok; }
    // Every byte read and nothing wrong: a handler checks this after reading its arguments and
    // before acting on them, so a message with bytes left over has no effect.
    bool Done() const { return m_Ok && AtEnd(); }
    bool AtEnd() const { return m_Pos == m_Bytes.size(); }
    std::size_t Remaining() const { return m_Bytes.size() - m_Pos; }
    std::span<const std::uint8_t> Rest() const { return m_Bytes.subspan(m_Pos); }
    // Marks the reader failed (a value was read but makes no sense to the caller).
    bool Fail() { return m_Ok = false; }

private:
    std::span<const std::uint8_t> m_Bytes;
    std::size_t m_Pos = 0;
    bool m_Ok = true;
};

}  // namespace eng
