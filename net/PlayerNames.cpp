#include "net/PlayerNames.h"

#include <cstdint>

namespace PlayerNames {
namespace {

// Decodes one UTF-8 sequence at text[i]; returns its length, or 0 for an invalid byte.
std::size_t DecodeOne(std::string_view text, std::size_t i, char32_t& out) {
    const auto byte = [&](std::size_t k) { return static_cast<std::uint8_t>(text[k]); };
    const std::uint8_t b0 = byte(i);
    std::size_t length = 0;
    char32_t cp = 0;
    char32_t minimum = 0;
    if (b0 < 0x80) {
        out = b0;
        return 1;
    } else if ((b0 & 0xE0) == 0xC0) {
        length = 2, cp = b0 & 0x1F, minimum = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        length = 3, cp = b0 & 0x0F, minimum = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        length = 4, cp = b0 & 0x07, minimum = 0x10000;
    } else {
        return 0;
    }
    if (i + length > text.size()) return 0;
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (byte(i + k) & 0x3F);
    }
    // Overlong forms, surrogates and values past Unicode are not text.
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    out = cp;
    return length;
}

bool IsControl(char32_t cp) { return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F) || cp == 0x2028 || cp == 0x2029; }

}  // namespace

std::string BoundName(std::string_view raw) {
    std::string kept;
    int characters = 0;
    std::size_t lastNonBlank = 0;  // bytes of kept up to its last non-blank character
    for (std::size_t i = 0; i < raw.size() && characters < kMaxNameLength;) {
        char32_t cp = 0;
        const std::size_t length = DecodeOne(raw, i, cp);
        if (length == 0) {
            ++i;
            continue;
        }
        const std::string_view piece = raw.substr(i, length);
        i += length;
        if (IsControl(cp)) continue;
        const bool blank = cp == U' ' || cp == 0xA0 || cp == 0x3000;
        if (blank && kept.empty()) continue;
        kept += piece;
        ++characters;
        if (!blank) lastNonBlank = kept.size();
    }
    kept.resize(lastNonBlank);
    return kept;
}

std::string UniqueName(std::string_view profileName, const std::function<bool(const std::string&)>& isTaken) {
    const std::string base = profileName.empty() ? std::string("Player") : std::string(profileName);
    std::string name = base;
    // More tries than a lobby has members always finds a free one; the bound only guards a
    // caller whose test never says "free".
    for (int n = 1; n <= 1000 && isTaken(name); ++n) name = base + std::to_string(n);
    return name;
}

}  // namespace PlayerNames
