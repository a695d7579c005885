/*
 * Splits markup into runs of evenly styled text, using a stack each for size and colour and a
 * depth count for bold. Characters gather in a buffer that is flushed just before a style changes,
 * so a run carries the style in force when its characters were read. A tag that cannot be read
 * changes nothing and stays in the text. EscapeRichText writes the same three entities that the
 * parser decodes.
 */
#include "engine/ui/RichText.h"

#include <charconv>
#include <optional>

namespace eng {
namespace {

struct Style {
    float size;
    Color color;
    int bold;  // nesting depth of <b>
};

std::optional<int> Number(std::string_view s) {
    int v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // The whole view must be a number: empty input, trailing characters such as 40px and values
    // too large for int are all refused.
    if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return v;
}

std::optional<Color> HexColor(std::string_view s) {
    // Drops one matching pair of single or double quotes, so quoted and bare colours read alike.
    if (s.size() >= 2 && (s.front() == '"' || s.front() == '\'') && s.back() == s.front()) s = s.substr(1, s.size() - 2);
    if (s.empty() || s.front() != '#' || (s.size() != 7 && s.size() != 9)) return std::nullopt;
    unsigned v = 0;
    for (char c : s.substr(1)) {
        int d;
        if (c >= '0' && c <= '9') d = c - '0';
        else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
        else return std::nullopt;
        v = v * 16 + static_cast<unsigned>(d);
    }
    if (s.size() == 7) return Color::Hex(v);
    // Eight digits end in alpha: ff000080 shifts down to ff0000, and the low byte 0x80 gives about
    // 0.5.
    return Color::Hex(v >> 8, (v & 0xff) / 255.0f);
}

}  // namespace

std::vector<TextRun> ParseRichText(std::string_view markup, const TextRun& base) {
    std::vector<TextRun> runs;
    // The base style stays at the bottom of both stacks and is not popped, so back() is valid even
    // after surplus closing tags.
    std::vector<float> sizes{base.size};
    std::vector<Color> colors{base.color};
    int bold = base.bold ? 1 : 0;
    std::string text;
    auto flush = [&] {
        if (text.empty()) return;
        TextRun run{text, sizes.back(), colors.back(), bold > 0};
        // Joins neighbours of equal style, so an empty bold pair between two letters still yields
        // a single run.
        if (!runs.empty() && runs.back().size == run.size && runs.back().color == run.color && runs.back().bold == run.bold)
            runs.back().text += text;
        else
            runs.push_back(std::move(run));
        text.clear();
    };
    // One tag; false when it is not one of ours (then it shows as written).
    auto apply = [&](std::string_view tag) -> bool {
        if (tag == "b") {
            flush();
            ++bold;
            return true;
        }
        if (tag == "/b") {
            flush();
            // The floor is the base depth, so a stray closing tag cannot turn off the bold of a
            // bold label.
            if (bold > (base.bold ? 1 : 0)) --bold;
            return true;
        }
        if (tag == "/size") {
            flush();
            if (sizes.size() > 1) sizes.pop_back();
            return true;
        }
        if (tag == "/color") {
            flush();
            if (colors.size() > 1) colors.pop_back();
            return true;
        }
        if (tag.starts_with("size=")) {
            std::string_view v = tag.substr(5);
            const bool relative = !v.empty() && (v.front() == '+' || v.front() == '-');
            const bool negative = !v.empty() && v.front() == '-';
            if (relative) v.remove_prefix(1);
            const auto n = Number(v);
            // Refused before the flush and push, so a bad value leaves both the buffer and the
            // style alone.
            if (!n) return false;
            flush();
            // Relative sizes build on the enclosing size: inside 32, +8 gives 40 and -4 gives 28,
            // while -50 is held at 1.
            const float size = relative ? sizes.back() + (negative ? -*n : *n) : static_cast<float>(*n);
            sizes.push_back(std::max(1.0f, size));
            return true;
        }
        if (tag.starts_with("color=")) {
            const auto c = HexColor(tag.substr(6));
            if (!c) return false;
            flush();
            colors.push_back(*c);
            return true;
        }
        return false;
    };
    for (std::size_t i = 0; i < markup.size();) {
        const char ch = markup[i];
        if (ch == '<') {
            // Stops at either bracket, so a lone opening bracket before a real tag shows as
            // written and the tag is still read.
            const std::size_t close = markup.find_first_of("<>", i + 1);
            if (close != std::string_view::npos && markup[close] == '>' && apply(markup.substr(i + 1, close - i - 1))) {
                i = close + 1;
                continue;
            }
        } else if (ch == '&') {
            static constexpr std::pair<std::string_view, char> kEntities[] = {{"&lt;", '<'}, {"&gt;", '>'}, {"&amp;", '&'}};
            bool matched = false;
            for (const auto& [entity, c] : kEntities)
                if (markup.substr(i, entity.size()) == entity) {
                    // The decoded character goes straight into the text and is not scanned again,
                    // so an escaped bracket cannot open a tag.
                    text += c;
                    i += entity.size();
                    matched = true;
                    break;
                }
            if (matched) continue;
        }
        text += ch;
        ++i;
    }
    // Emits the tail; a tag left open therefore applies to the end of the text.
    flush();
    return runs;
}

std::vector<TextRun> PlainText(std::string_view text, const TextRun& base) {
    // Empty text gives no runs, the same as the parser's result.
    if (text.empty()) return {};
    TextRun run = base;
    run.text = std::string(text);
    return {run};
}

std::string EscapeRichText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            // Works on one input character at a time, so the ampersands it writes are not escaped
            // again.
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '&': out += "&amp;"; break;
            default: out += c;
        }
    }
    return out;
}

}  // namespace eng
