/*
 * Turns text into a JSON value, or into a reason why there is none. Parse checks the length, then
 * the nesting with NestingDepth's flat scan, and only then runs the nlohmann parser, whose
 * callback collects keys given twice. ReadFile fetches the bytes for Parse, and Brief shortens a
 * value for messages. Callers test why: when it is set, value is discarded.
 */
#include "engine/resources/JsonRead.h"

#include <set>

namespace eng::Json {

// "[[1],{}]" gives 2. The text need not be valid: surplus closing brackets are ignored and kinds
// are not matched, which is left to the parser.
int NestingDepth(std::string_view text, int limit, bool comments) {
    int depth = 0;
    int deepest = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"') {
            // Stepping over the character after a backslash keeps \" from ending the string. An
            // unclosed string runs to the end of the text.
            for (++i; i < text.size() && text[i] != '"'; ++i)
                if (text[i] == '\\') ++i;
        } else if (comments && c == '/' && i + 1 < text.size() && text[i + 1] == '/') {
            while (i < text.size() && text[i] != '\n') ++i;
        } else if (comments && c == '/' && i + 1 < text.size() && text[i + 1] == '*') {
            const std::size_t end = text.find("*/", i + 2);
            i = end == std::string_view::npos ? text.size() : end + 1;
        } else if (c == '[' || c == '{') {
            if (++depth > deepest) deepest = depth;
            // With a limit of 8 the ninth open bracket returns 9, and the rest is not scanned.
            if (deepest > limit) return deepest;
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return deepest;
}

Parsed Parse(std::string_view text, const Bounds& bounds, bool comments) {
    Parsed out;
    // Set first, so that each early return carries a discarded value.
    out.value = nlohmann::json(nlohmann::json::value_t::discarded);
    if (text.size() > bounds.maxBytes) {
        out.why = "larger than " + std::to_string(bounds.maxBytes) + " bytes";
        return out;
    }
    if (NestingDepth(text, bounds.maxDepth, comments) > bounds.maxDepth) {
        out.why = "nested deeper than " + std::to_string(bounds.maxDepth) + " levels";
        return out;
    }
    // One set of keys per open object (lists hold an empty one), to find keys given twice.
    std::vector<std::set<std::string>> open;
    std::set<std::string> duplicates;
    // Only observes: returning true keeps every value. In {"a":{"b":1},"c":{"b":2}} the two "b"
    // fall into different sets, so neither is reported.
    const auto watch = [&](int, nlohmann::json::parse_event_t event, nlohmann::json& parsed) {
        using E = nlohmann::json::parse_event_t;
        switch (event) {
            case E::object_start:
            case E::array_start: open.emplace_back(); break;
            case E::object_end:
            case E::array_end:
                if (!open.empty()) open.pop_back();
                break;
            case E::key:
                if (!open.empty() && parsed.is_string() && !open.back().insert(parsed.get<std::string>()).second)
                    duplicates.insert(parsed.get<std::string>());
                break;
            case E::value: break;
        }
        return true;
    };
    // Without exceptions a syntax error comes back as a discarded value.
    out.value = nlohmann::json::parse(text.begin(), text.end(), watch, /*allow_exceptions=*/false, comments);
    if (out.value.is_discarded()) {
        out.why = text.empty() ? "empty" : "not valid JSON";
        return out;
    }
    out.duplicates.assign(duplicates.begin(), duplicates.end());
    return out;
}

Parsed ReadFile(const std::filesystem::path& file, const Bounds& bounds) {
    Parsed out;
    out.value = nlohmann::json(nlohmann::json::value_t::discarded);
    std::string bytes;
    if (!Platform::ReadInputFile(file, bytes, &out.why, bounds.maxBytes)) return out;
    out = Parse(bytes, bounds);
    if (!out.why.empty()) out.why = file.string() + ": " + out.why;
    return out;
}

std::string Brief(const nlohmann::json& value) {
    constexpr std::size_t kMaxText = 40;
    if (value.is_array()) return "a list of " + std::to_string(value.size());
    if (value.is_object()) return "an object of " + std::to_string(value.size());
    if (value.is_discarded()) return "nothing";
    // Invalid UTF-8 is replaced; with the default handler dump would throw.
    std::string text = value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    if (text.size() > kMaxText) {
        // Counted in bytes: 37 and the three dots make 40.
        text.resize(kMaxText - 3);
        // Not in the middle of a character.
        while (!text.empty() && (static_cast<unsigned char>(text.back()) & 0xC0) == 0x80) text.pop_back();
        // The lead byte goes too, as its continuation bytes were just dropped or cut off.
        if (!text.empty() && static_cast<unsigned char>(text.back()) >= 0xC0) text.pop_back();
        text += "...";
    }
    return text;
}

}  // namespace eng::Json
