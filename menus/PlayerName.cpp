/*
 * Turns typed bytes into a name that can be stored and shown. CleanPlayerName walks the input one
 * code point at a time: NextCodePoint decodes or rejects, IsSpace and IsHidden sort the result,
 * and Append encodes what is kept. A blank is held back until a kept character follows it, so none
 * is written at either end. The message reports a single outcome: an empty name comes before a
 * cut, and a cut before dropped characters.
 */
#include "menus/PlayerName.h"

namespace menus {
namespace {

// Decodes one code point at i, advancing i. Overlong forms, surrogates and values above U+10FFFF
// are invalid; -1 stands for a byte that is skipped.
long NextCodePoint(std::string_view s, std::size_t& i) {
    const auto b = static_cast<unsigned char>(s[i]);
    // The lead byte gives the sequence length; 0 marks a stray continuation byte or a value from
    // 0xf8 up.
    const int len = b < 0x80 ? 1 : (b & 0xe0) == 0xc0 ? 2 : (b & 0xf0) == 0xe0 ? 3 : (b & 0xf8) == 0xf0 ? 4 : 0;
    // The size test keeps the reads of s[i + k] below inside the view when the text ends in
    // mid-character.
    if (len == 0 || i + len > s.size()) {
        ++i;
        return -1;
    }
    // The shift leaves just the payload bits of the lead byte. For e2 82 ac, len is 3 and the mask
    // 0x0f, so cp goes 0x2, 0x82, 0x20ac.
    long cp = len == 1 ? b : b & (0x7f >> len);
    for (int k = 1; k < len; ++k) {
        const auto c = static_cast<unsigned char>(s[i + k]);
        if ((c & 0xc0) != 0x80) {
            // Only the lead byte is skipped, because the byte that broke the sequence may itself
            // start a valid character.
            ++i;
            return -1;
        }
        cp = (cp << 6) | (c & 0x3f);
    }
    static constexpr long kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
    // kMin is indexed by length: c0 80 decodes to 0, below the 0x80 that two bytes must reach, and
    // is rejected.
    if (cp < kMin[len] || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) {
        ++i;
        return -1;
    }
    i += len;
    return cp;
}

// Needs a code point that NextCodePoint accepted; its -1 would pass the first test and be written
// as a byte.
void Append(std::string& out, long cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xc0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3f));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xe0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (cp & 0x3f));
    } else {
        out += static_cast<char>(0xf0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3f));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (cp & 0x3f));
    }
}

bool IsSpace(long cp) {
    return cp == ' ' || cp == '\t' || cp == '\n' || cp == '\r' || cp == '\v' || cp == '\f' || cp == 0xa0 ||
           cp == 0x1680 || (cp >= 0x2000 && cp <= 0x200a) || cp == 0x2028 || cp == 0x2029 || cp == 0x202f ||
           cp == 0x205f || cp == 0x3000;
}

// Characters that draw nothing or reorder what follows: a name made of them looks empty or
// spoofs another.
bool IsHidden(long cp) {
    // This range also covers tab and line breaks, so callers must test IsSpace first or those
    // would vanish instead of separating words.
    return cp < 0x20 || (cp >= 0x7f && cp <= 0x9f) || cp == 0xad || (cp >= 0x200b && cp <= 0x200f) ||
           (cp >= 0x202a && cp <= 0x202e) || (cp >= 0x2060 && cp <= 0x206f) || cp == 0xfeff ||
           (cp >= 0xfff9 && cp <= 0xfffb);
}

}  // namespace

CleanedName CleanPlayerName(std::string_view typed) {
    CleanedName result;
    bool dropped = false;
    bool pendingSpace = false;
    int length = 0;
    bool cut = false;
    for (std::size_t i = 0; i < typed.size();) {
        const long cp = NextCodePoint(typed, i);
        if (cp < 0) {
            dropped = true;
            continue;
        }
        if (IsSpace(cp)) {
            // White space before the first kept character is forgotten; later runs collapse into
            // one flag.
            pendingSpace = length > 0;
            continue;
        }
        if (IsHidden(cp)) {
            dropped = true;
            continue;
        }
        // A pending blank counts together with the character after it: at length 15 the two would
        // make 17, so the name ends at 15 without a trailing blank.
        if (length + (pendingSpace ? 2 : 1) > kMaxNameLength) {
            cut = true;
            break;
        }
        if (pendingSpace) {
            result.name += ' ';
            ++length;
            pendingSpace = false;
        }
        Append(result.name, cp);
        ++length;
    }
    if (result.name.empty())
        result.message = "Type a name first";
    else if (cut)
        result.message = "Names are " + std::to_string(kMaxNameLength) + " characters at most";
    else if (dropped)
        result.message = "Some characters cannot be used and were left out";
    return result;
}

}  // namespace menus
