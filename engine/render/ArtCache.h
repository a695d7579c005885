#pragma once
// Rasterised vector art kept on disk, so an SVG is rasterised once at each size the game draws it
// and later starts read it back instead (a tenth of the time, most of a start-up's art).
//
// An entry is keyed by the SVG's content and the raster's size, so an edited file is rasterised
// anew (a build that copies the art afresh keeps its entries). Entries live in "<resource root>/.cache/art"; a folder that
// cannot be written simply caches nothing. Files are written under a unique temporary name and
// renamed into place, so processes sharing the folder never read half an entry. A damaged
// entry reads as a miss. The folder is kept under a size cap (64 MB by default): a write that
// would pass it first drops the entries used longest ago.

#include <cstdint>
#include <filesystem>
#include <string_view>

struct SDL_Surface;

namespace eng::ArtCache {

// The cached raster of svg asked for at w x h (a new surface the caller frees), or nullptr. Its
// pixels come as ARGB8888 (the order the software painter draws in) whatever order they were
// stored in.
SDL_Surface* Load(const std::filesystem::path& svg, int w, int h);
// Keeps surface (not taken over) as the raster of svg asked for at w x h. Its own size may
// differ (the rasteriser keeps the picture's shape); a Load with the same w x h gives it back.
void Store(const std::filesystem::path& svg, int w, int h, const SDL_Surface& surface);
// The same for art given as its SVG text (the painter's rounded boxes and circles).
SDL_Surface* LoadText(std::string_view svg, int w, int h);
void StoreText(std::string_view svg, int w, int h, const SDL_Surface& surface);
// A start reads ahead: the entries the last start of the same kind (startKey: what its first
// frame shows, and at what size) looked up are decoded on threads of their own while the start
// builds its scene, and Load hands them over when they are asked for. Lookups are noted until
// EndReadAhead, which keeps the list for the next such start (when it changed) and ends the
// threads. Art not read ahead loads as always; what was read ahead and not asked for is freed.
void StartReadAhead(std::string_view startKey, int threads);
void EndReadAhead();
// Where entries go; empty turns the cache off. Default: the resource root's .cache/art.
void SetFolder(std::filesystem::path folder);
// The most bytes the folder's entries may take together.
void SetCapacity(std::uintmax_t bytes);

}  // namespace eng::ArtCache
