// Compares the PNGs of two folders pixel by pixel: for each file of the first that the second has
// too, whether they are identical, or how many pixels differ and by how much at most in a channel.
//
//   bench/png_diff REFERENCE_FOLDER OTHER_FOLDER
//
// Exit code 0 when every file is identical, 1 when any differs or is missing.
#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>

namespace {

SDL_Surface* LoadArgb(const std::filesystem::path& file) {
    SDL_Surface* loaded = IMG_Load(file.c_str());
    if (!loaded) return nullptr;
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(loaded);
    return argb;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s REFERENCE_FOLDER OTHER_FOLDER\n", argv[0]);
        return 2;
    }
    const std::filesystem::path reference = argv[1], other = argv[2];
    std::set<std::filesystem::path> files;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(reference, ec))
        if (entry.path().extension() == ".png") files.insert(entry.path().filename());
    if (ec || files.empty()) {
        std::fprintf(stderr, "%s: no PNG files\n", reference.c_str());
        return 2;
    }
    int identical = 0, differing = 0;
    for (const std::filesystem::path& name : files) {
        SDL_Surface* a = LoadArgb(reference / name);
        SDL_Surface* b = LoadArgb(other / name);
        if (!a || !b || a->w != b->w || a->h != b->h) {
            std::printf("%-36s %s\n", name.c_str(), !a || !b ? "missing or unreadable" : "sizes differ");
            ++differing;
        } else {
            long count = 0;
            int worst = 0;
            int x0 = a->w, y0 = a->h, x1 = -1, y1 = -1;  // where they differ
            for (int y = 0; y < a->h; ++y) {
                const auto* pa = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(a->pixels) + y * a->pitch);
                const auto* pb = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(b->pixels) + y * b->pitch);
                for (int x = 0; x < a->w; ++x) {
                    if (pa[x] == pb[x]) continue;
                    ++count;
                    x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
                    for (int shift = 0; shift < 32; shift += 8)
                        worst = std::max(worst, std::abs(static_cast<int>((pa[x] >> shift) & 255u) - static_cast<int>((pb[x] >> shift) & 255u)));
                }
            }
            if (count == 0) {
                std::printf("%-36s identical\n", name.c_str());
                ++identical;
            } else {
                std::printf("%-36s %ld of %d pixels differ, at most %d/255 in a channel, in x %d..%d, y %d..%d\n", name.c_str(),
                            count, a->w * a->h, worst, x0, x1, y0, y1);
                ++differing;
            }
        }
        SDL_FreeSurface(a);
        SDL_FreeSurface(b);
    }
    std::printf("%d identical, %d differ\n", identical, differing);
    return differing == 0 ? 0 : 1;
}
