/*
 * Turns a resource path into a shared Sprite holding only paths and a natural size; no pixels are
 * decoded here. Load looks in a process-wide cache first, then resolves the file and reads the
 * size from its head: the <svg> tag for SVG, the fixed header for PNG. Failures are cached as null
 * too, so a path is tried once until ClearCache.
 */
#include "engine/render/Sprite.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "engine/core/Log.h"
#include "engine/resources/Resources.h"

namespace eng {
namespace {

// Built on first use. std::less<> lets find take a string_view without making a string for each
// lookup.
std::map<std::string, SpriteRef, std::less<>>& Cache() {
    static std::map<std::string, SpriteRef, std::less<>> cache;
    return cache;
}

// Reads at most maxBytes from the start. A shorter file is not a failure: the string shrinks to
// what arrived, so callers check the length themselves.
std::optional<std::string> ReadFile(const std::filesystem::path& file, std::size_t maxBytes) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::string data(maxBytes, '\0');
    in.read(data.data(), static_cast<std::streamsize>(maxBytes));
    data.resize(static_cast<std::size_t>(in.gcount()));
    return data;
}

// The value of attribute name inside one tag's text, or nothing.
std::optional<std::string> Attribute(std::string_view tag, std::string_view name) {
    std::size_t at = 0;
    while ((at = tag.find(name, at)) != std::string_view::npos) {
        // Without this check "width" would match inside "stroke-width", where the character before
        // it is '-'.
        const bool boundary = at > 0 && (tag[at - 1] == ' ' || tag[at - 1] == '\n' || tag[at - 1] == '\t' ||
                                         tag[at - 1] == '\r');
        std::size_t p = at + name.size();
        while (p < tag.size() && tag[p] == ' ') ++p;
        if (boundary && p < tag.size() && tag[p] == '=') {
            ++p;
            while (p < tag.size() && tag[p] == ' ') ++p;
            if (p < tag.size() && (tag[p] == '"' || tag[p] == '\'')) {
                const char quote = tag[p];
                const std::size_t end = tag.find(quote, p + 1);
                if (end == std::string_view::npos) return std::nullopt;
                return std::string(tag.substr(p + 1, end - p - 1));
            }
        }
        at += name.size();
    }
    return std::nullopt;
}

// A length in pixels; percentages and unknown units say nothing about the natural size.
std::optional<float> Length(const std::string& text) {
    char* end = nullptr;
    const float v = std::strtof(text.c_str(), &end);
    // Text that does not start with a number, and zero or negative lengths, give no size.
    if (end == text.c_str() || v <= 0.0f) return std::nullopt;
    const std::string unit(end);
    if (unit.empty() || unit == "px") return v;
    // 96 pixels to the inch: 12pt gives 16, 25.4mm gives 96.
    if (unit == "pt") return v * 4.0f / 3.0f;
    if (unit == "mm") return v * 96.0f / 25.4f;
    if (unit == "cm") return v * 96.0f / 2.54f;
    if (unit == "in") return v * 96.0f;
    return std::nullopt;
}

// Explicit lengths win; viewBox only fills in what they leave open. w and h are written only once
// both sides are known.
bool SvgSize(const std::filesystem::path& file, int& w, int& h) {
    const auto data = ReadFile(file, 64 * 1024);
    if (!data) return false;
    const std::size_t open = data->find("<svg");
    if (open == std::string::npos) return false;
    const std::size_t close = data->find('>', open);
    // A tag cut off by the read limit has no '>', and then runs to the end of the data.
    const std::string_view tag = std::string_view(*data).substr(open, close == std::string::npos ? close : close - open);
    std::optional<float> width, height;
    if (auto a = Attribute(tag, "width")) width = Length(*a);
    if (auto a = Attribute(tag, "height")) height = Length(*a);
    if (!width || !height) {
        if (auto box = Attribute(tag, "viewBox")) {
            float x, y, bw, bh;
            // viewBox numbers may be parted by commas, which the sscanf pattern would stop at.
            for (char& c : *box)
                if (c == ',') c = ' ';
            // Positive box sides keep the divisions below valid. Width 50 with a 200 x 100 box
            // gives height 25.
            if (std::sscanf(box->c_str(), "%f %f %f %f", &x, &y, &bw, &bh) == 4 && bw > 0 && bh > 0) {
                // One missing side follows the box's aspect.
                if (width && !height) height = *width * bh / bw;
                else if (height && !width) width = *height * bw / bh;
                else {
                    width = bw;
                    height = bh;
                }
            }
        }
    }
    if (!width || !height) return false;
    // Rounds up so no part is cut off, with slack for float error: 33.3 gives 34, but 64.0005
    // stays 64.
    w = static_cast<int>(std::ceil(*width - 0.001f));
    h = static_cast<int>(std::ceil(*height - 0.001f));
    return w > 0 && h > 0;
}

bool PngSize(const std::filesystem::path& file, int& w, int& h) {
    // 24 bytes reach just past the height: signature 8, chunk length 4, chunk type 4, width 4,
    // height 4.
    const auto data = ReadFile(file, 24);
    if (!data || data->size() < 24) return false;
    static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    for (int i = 0; i < 8; ++i)
        if (static_cast<unsigned char>((*data)[i]) != kSignature[i]) return false;
    if (data->compare(12, 4, "IHDR") != 0) return false;
    auto be32 = [&](int at) {
        const auto* p = reinterpret_cast<const unsigned char*>(data->data() + at);
        // Big-endian, widened to unsigned before shifting so a high top byte cannot reach a sign
        // bit. Bytes 0, 0, 1, 44 give 300.
        return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
    };
    const std::uint32_t pw = be32(16), ph = be32(20);
    // The upper bound also keeps both casts to int in range.
    if (pw == 0 || ph == 0 || pw > 65535 || ph > 65535) return false;
    w = static_cast<int>(pw);
    h = static_cast<int>(ph);
    return true;
}

}  // namespace

namespace Sprites {

SpriteRef Load(std::string_view resourcePath) {
    auto& cache = Cache();
    if (const auto it = cache.find(resourcePath); it != cache.end()) return it->second;
    SpriteRef result;
    if (const auto file = Resources::Resolve(resourcePath, {".svg", ".png"})) {
        auto sprite = std::make_shared<Sprite>();
        sprite->path = std::string(resourcePath);
        sprite->file = file->string();
        const bool svg = file->extension() == ".svg";
        const bool sized = svg ? SvgSize(*file, sprite->widthPx, sprite->heightPx)
                               : PngSize(*file, sprite->widthPx, sprite->heightPx);
        if (sized) {
            result = std::move(sprite);
        } else {
            Log::Error(sprite->file + ": cannot read the image size (" +
                       (svg ? "no width/height or viewBox on <svg>" : "not a PNG") + ")");
        }
    }
    // Stores null results as well, so a missing or unreadable image costs one search and logs at
    // most once per cache lifetime.
    cache.emplace(std::string(resourcePath), result);
    return result;
}

// Drops only the cache's references: sprites held elsewhere live on, and a later Load makes a new
// object.
void ClearCache() { Cache().clear(); }

}  // namespace Sprites
}  // namespace eng
