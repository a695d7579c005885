#include "engine/render/ArtCache.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "engine/resources/Resources.h"

namespace eng::ArtCache {
namespace {

constexpr std::uintmax_t kDefaultCapacity = 64ull << 20;
constexpr char kMagic[8] = {'C', 'R', 'A', 'R', 'T', '0', '0', '1'};
constexpr std::uint32_t kMaxSide = 1u << 14;  // a raster's side, as the painter's textures
constexpr auto kUseGranularity = std::chrono::minutes(10);  // how closely a use is dated

// Written and read as raw memory: the order and width of the fields are the file format, 24 bytes
// in the machine's own byte order.
struct Header {
    char magic[8];
    std::uint32_t width;
    std::uint32_t height;
    std::uint32_t format;  // SDL_PixelFormatEnum of the pixels
    std::uint32_t runs;    // the number of (count, pixel) pairs that follow
};

// No value means the default folder, an empty path means the cache is off. SetFolder stores an
// empty path as a value, so it cannot bring the default back.
std::optional<std::filesystem::path>& Override() {
    static std::optional<std::filesystem::path> folder;
    return folder;
}

std::uintmax_t& Capacity() {
    static std::uintmax_t bytes = kDefaultCapacity;
    return bytes;
}

std::filesystem::path Folder() {
    if (Override()) return *Override();
    return Resources::Root() / ".cache" / "art";
}

// FNV-1a over the SVG's bytes and the raster's size: an edited file, or another size, is a miss.
// The content decides, not the file's time, because a build copies the art anew each time.
constexpr std::uint64_t kHashStart = 1469598103934665603ull;
void Mix(std::uint64_t& hash, const char* data, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) hash = (hash ^ static_cast<unsigned char>(data[i])) * 1099511628211ull;
}

std::optional<std::filesystem::path> EntryNamed(std::uint64_t hash, int w, int h) {
    const std::filesystem::path folder = Folder();
    if (folder.empty()) return std::nullopt;
    const std::int32_t size[2] = {w, h};
    Mix(hash, reinterpret_cast<const char*>(size), sizeof size);
    char name[40];
    std::snprintf(name, sizeof name, "%016llx.art", static_cast<unsigned long long>(hash));
    return folder / name;
}

std::optional<std::filesystem::path> EntryFile(const std::filesystem::path& svg, int w, int h) {
    if (Folder().empty()) return std::nullopt;
    std::ifstream in(svg, std::ios::binary);
    if (!in) return std::nullopt;
    std::uint64_t hash = kHashStart;
    char buffer[16384];
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) Mix(hash, buffer, static_cast<std::size_t>(in.gcount()));
    return EntryNamed(hash, w, h);
}

// Art given as text is keyed as a file of that text would be.
std::optional<std::filesystem::path> EntryText(std::string_view svg, int w, int h) {
    std::uint64_t hash = kHashStart;
    Mix(hash, svg.data(), svg.size());
    return EntryNamed(hash, w, h);
}

// Drops the least recently used entries (by file time: a hit touches its file) until the folder
// holds at most the capacity with `incoming` more bytes. Other processes' temporaries are left be.
void MakeRoom(const std::filesystem::path& folder, std::uintmax_t incoming) {
    struct Entry {
        std::filesystem::file_time_type time;
        std::uintmax_t size;
        std::filesystem::path path;
    };
    std::vector<Entry> entries;
    // The new entry counts from the start. With a capacity of 100, 30 incoming and entries of 50
    // (older) and 40, the total is 120; dropping the 50 leaves 70, so the 40 stays.
    std::uintmax_t total = incoming;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        // A temporary such as "x.art.tmp7-0" has the extension ".tmp7-0", so it is neither counted
        // nor deleted.
        if (it->path().extension() != ".art") continue;
        std::error_code e;
        const std::uintmax_t size = it->file_size(e);
        if (e) continue;
        const auto time = it->last_write_time(e);
        if (e) continue;
        entries.push_back({time, size, it->path()});
        total += size;
    }
    if (total <= Capacity()) return;
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.time < b.time; });
    for (const Entry& e : entries) {
        if (total <= Capacity()) break;
        std::error_code rm;
        // An entry that another process has already removed also frees its bytes. One that cannot
        // be deleted stays in the total, and the loop goes on to the next oldest.
        if (std::filesystem::remove(e.path, rm) || !std::filesystem::exists(e.path, rm)) total -= e.size;
    }
}

SDL_Surface* LoadEntry(const std::optional<std::filesystem::path>& file, int w, int h) {
    if (!file) return nullptr;
    std::ifstream in(*file, std::ios::binary);
    if (!in) return nullptr;
    Header header{};
    if (!in.read(reinterpret_cast<char*>(&header), sizeof header) || std::memcmp(header.magic, kMagic, 8) != 0 ||
        header.width == 0 || header.height == 0 || header.width > kMaxSide || header.height > kMaxSide ||
        header.runs > std::uint64_t{header.width} * header.height)
        return nullptr;
    // Read straight into memory nobody clears first: the runs are a megabyte or more for a backdrop.
    const std::size_t words = 2 * static_cast<std::size_t>(header.runs);
    const std::unique_ptr<std::uint32_t[]> runs(new std::uint32_t[words]);
    if (!in.read(reinterpret_cast<char*>(runs.get()), static_cast<std::streamsize>(words * 4))) return nullptr;
    // The raster's own size, which the one asked for may not be.
    w = static_cast<int>(header.width);
    h = static_cast<int>(header.height);
    // RGBA bytes (what the SVG rasteriser makes) come out as the painter's ARGB words: red and blue
    // swap once per run instead of once per pixel when the texture is made.
    const bool swap = header.format == SDL_PIXELFORMAT_ABGR8888;
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, swap ? std::uint32_t{SDL_PIXELFORMAT_ARGB8888} : header.format);
    if (!surface) return nullptr;
    // Runs follow the rows left to right, top to bottom; they must fill the picture exactly.
    const std::size_t total = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
    std::size_t at = 0;
    int x = 0, y = 0;
    bool ok = true;
    auto* row = static_cast<std::uint32_t*>(surface->pixels);
    for (std::size_t r = 0; r < words && ok; r += 2) {
        std::size_t count = runs[r];
        std::uint32_t pixel = runs[r + 1];
        if (swap) pixel = (pixel & 0xFF00FF00u) | ((pixel >> 16) & 0xFFu) | ((pixel & 0xFFu) << 16);
        if (count == 0 || at + count > total) {
            ok = false;
            break;
        }
        at += count;
        while (count > 0) {
            const std::size_t n = std::min(count, static_cast<std::size_t>(w - x));
            std::fill(row + x, row + x + n, pixel);
            count -= n;
            x += static_cast<int>(n);
            if (x == w) {
                x = 0;
                ++y;
                row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(surface->pixels) + y * surface->pitch);
            }
        }
    }
    if (!ok || at != total) {
        SDL_FreeSurface(surface);
        return nullptr;
    }
    // A hit is a use: the pruning drops what has gone longest without one. The file's time is
    // written only once it is some minutes old: a start then writes nothing back for its art,
    // and a busy disk never holds its first frame.
    std::error_code ec;
    const auto now = std::filesystem::file_time_type::clock::now();
    const auto used = std::filesystem::last_write_time(*file, ec);
    if (ec || now - used > kUseGranularity) std::filesystem::last_write_time(*file, now, ec);
    return surface;
}

// Writes parts one after another to a temporary file beside file and renames it over file, so a
// reader sees the old content or the new, never half. No flush to the disk: a cache that loses a
// write to a crash only draws the art again.
void ReplaceFile(const std::filesystem::path& file, std::initializer_list<std::string_view> parts) {
    // Unique across processes writing the same file at once (tests run the game side by side).
    static const unsigned processTag = std::random_device{}();
    static std::atomic<unsigned> serial{0};
    const std::filesystem::path temp = file.string() + ".tmp" + std::to_string(processTag) + "-" + std::to_string(serial++);
    std::error_code ec;
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) return;
        for (std::string_view part : parts) out.write(part.data(), static_cast<std::streamsize>(part.size()));
        if (!out) {
            out.close();
            std::filesystem::remove(temp, ec);
            return;
        }
    }
    std::filesystem::rename(temp, file, ec);
    if (ec) std::filesystem::remove(temp, ec);
}

void StoreEntry(const std::optional<std::filesystem::path>& file, const SDL_Surface& surface) {
    if (surface.format->BytesPerPixel != 4 || SDL_MUSTLOCK(&surface) || surface.w <= 0 || surface.h <= 0 ||
        surface.w > static_cast<int>(kMaxSide) || surface.h > static_cast<int>(kMaxSide))
        return;
    if (!file) return;
    std::vector<std::uint32_t> runs;
    for (int y = 0; y < surface.h; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(surface.pixels) + y * surface.pitch);
        for (int x = 0; x < surface.w; ++x) {
            if (!runs.empty() && runs[runs.size() - 1] == row[x] && runs[runs.size() - 2] < 0xffffffffu)
                ++runs[runs.size() - 2];
            else
                runs.insert(runs.end(), {1u, row[x]});
        }
    }
    Header header{};
    std::memcpy(header.magic, kMagic, 8);
    header.width = static_cast<std::uint32_t>(surface.w);
    header.height = static_cast<std::uint32_t>(surface.h);
    header.format = surface.format->format;
    header.runs = static_cast<std::uint32_t>(runs.size() / 2);
    const std::uintmax_t bytes = sizeof header + runs.size() * 4;
    if (bytes > Capacity()) return;
    std::error_code ec;
    std::filesystem::create_directories(file->parent_path(), ec);
    MakeRoom(file->parent_path(), bytes);
    ReplaceFile(*file, {{reinterpret_cast<const char*>(&header), sizeof header},
                        {reinterpret_cast<const char*>(runs.data()), runs.size() * 4}});
}

// --- reading ahead at start-up ------------------------------------------------------------------
// An entry is named in the start's list by what it is asked for with: "f W H path" for a file,
// "t W H hash" for art given as text (the hash of its text).
constexpr char kListHeader[] = "crestrun art read-ahead 1";

std::string FileKey(const std::filesystem::path& svg, int w, int h) {
    return "f " + std::to_string(w) + ' ' + std::to_string(h) + ' ' + svg.string();
}

std::string TextKey(std::string_view svg, int w, int h) {
    std::uint64_t hash = kHashStart;
    Mix(hash, svg.data(), svg.size());
    char text[64];
    std::snprintf(text, sizeof text, "t %d %d %016llx", w, h, static_cast<unsigned long long>(hash));
    return text;
}

SDL_Surface* LoadKey(const std::string& key) {
    char kind = 0;
    int w = 0, h = 0, used = 0;
    if (std::sscanf(key.c_str(), "%c %d %d %n", &kind, &w, &h, &used) != 3 || used <= 0) return nullptr;
    const std::string rest = key.substr(static_cast<std::size_t>(used));
    if (kind == 'f') return LoadEntry(EntryFile(rest, w, h), w, h);
    if (kind == 't') return LoadEntry(EntryNamed(std::strtoull(rest.c_str(), nullptr, 16), w, h), w, h);
    return nullptr;
}

class ReadAhead {
public:
    ReadAhead(std::filesystem::path list, int threads) : m_List(std::move(list)) {
        std::ifstream in(m_List);
        std::string line;
        if (!std::getline(in, line) || line != kListHeader) return;
        while (std::getline(in, line))
            if (!line.empty() && m_Index.try_emplace(line, m_Items.size()).second) m_Items.push_back({line});
        for (const Item& item : m_Items) m_Listed.push_back(item.key);
        threads = std::min(threads, static_cast<int>(m_Items.size()));
        for (int i = 0; i < threads; ++i) m_Threads.emplace_back([this] { Work(); });
    }

    ~ReadAhead() {
        {
            std::lock_guard lock(m_Mutex);
            m_Stop = true;
        }
        for (std::thread& t : m_Threads) t.join();
        for (Item& item : m_Items)
            if (item.surface) SDL_FreeSurface(item.surface);
        if (!m_Used.empty() && m_Used != m_Listed) WriteList();
    }

    // The raster read ahead for key, or nullptr when there is none (the caller loads it itself).
    SDL_Surface* Take(const std::string& key) {
        std::unique_lock lock(m_Mutex);
        if (m_UsedSet.insert(key).second && key.find('\n') == std::string::npos) m_Used.push_back(key);
        const auto it = m_Index.find(key);
        if (it == m_Index.end()) return nullptr;
        Item& item = m_Items[it->second];
        if (item.state == State::Waiting) {  // no thread has got to it: quicker done here
            item.state = State::Taken;
            return nullptr;
        }
        m_Ready.wait(lock, [&] { return item.state != State::Decoding; });
        item.state = State::Taken;
        return std::exchange(item.surface, nullptr);
    }

private:
    enum class State { Waiting, Decoding, Ready, Taken };
    struct Item {
        std::string key;
        State state = State::Waiting;
        SDL_Surface* surface = nullptr;
    };

    void Work() {
        std::unique_lock lock(m_Mutex);
        while (!m_Stop && m_Next < m_Items.size()) {
            Item& item = m_Items[m_Next++];
            if (item.state != State::Waiting) continue;
            item.state = State::Decoding;
            lock.unlock();
            SDL_Surface* surface = LoadKey(item.key);
            lock.lock();
            item.surface = surface;
            item.state = State::Ready;
            m_Ready.notify_all();
        }
        lock.unlock();
        SDL_TLSCleanup();  // SDL's per-thread error text, which it frees only for its own threads
    }

    void WriteList() const {
        std::string text = std::string(kListHeader) + '\n';
        for (const std::string& key : m_Used) text += key + '\n';
        std::error_code ec;
        std::filesystem::create_directories(m_List.parent_path(), ec);
        ReplaceFile(m_List, {text});
    }

    std::filesystem::path m_List;
    std::vector<Item> m_Items;  // never grows once the threads run
    std::unordered_map<std::string, std::size_t> m_Index;
    std::vector<std::string> m_Listed;
    std::vector<std::string> m_Used;
    std::unordered_set<std::string> m_UsedSet;
    std::size_t m_Next = 0;
    bool m_Stop = false;
    std::mutex m_Mutex;
    std::condition_variable m_Ready;
    std::vector<std::thread> m_Threads;
};

std::unique_ptr<ReadAhead>& Ahead() {
    static std::unique_ptr<ReadAhead> ahead;
    return ahead;
}

}  // namespace

void StartReadAhead(std::string_view startKey, int threads) {
    EndReadAhead();
    const std::filesystem::path folder = Folder();  // settles the resource root before any thread reads it
    if (folder.empty()) return;
    std::uint64_t hash = kHashStart;
    Mix(hash, startKey.data(), startKey.size());
    char name[40];
    std::snprintf(name, sizeof name, "start-%016llx.list", static_cast<unsigned long long>(hash));
    Ahead() = std::make_unique<ReadAhead>(folder / name, std::max(threads, 1));
}

void EndReadAhead() { Ahead().reset(); }

// Deletes nothing by itself; a lower cap takes effect when a later Store makes room.
void SetCapacity(std::uintmax_t bytes) { Capacity() = bytes; }

void SetFolder(std::filesystem::path folder) { Override() = std::move(folder); }

SDL_Surface* Load(const std::filesystem::path& svg, int w, int h) {
    if (Ahead())
        if (SDL_Surface* ready = Ahead()->Take(FileKey(svg, w, h))) return ready;
    return LoadEntry(EntryFile(svg, w, h), w, h);
}

void Store(const std::filesystem::path& svg, int w, int h, const SDL_Surface& surface) {
    StoreEntry(EntryFile(svg, w, h), surface);
}

SDL_Surface* LoadText(std::string_view svg, int w, int h) {
    if (Ahead())
        if (SDL_Surface* ready = Ahead()->Take(TextKey(svg, w, h))) return ready;
    return LoadEntry(EntryText(svg, w, h), w, h);
}

void StoreText(std::string_view svg, int w, int h, const SDL_Surface& surface) {
    StoreEntry(EntryText(svg, w, h), surface);
}

}  // namespace eng::ArtCache
