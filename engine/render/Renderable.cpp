#include "engine/render/Renderable.h"

#include <algorithm>

namespace eng {
namespace {
std::uint64_t g_NextSerial = 1;

std::vector<Renderable*>& Registry() {
    static std::vector<Renderable*> all;
    return all;
}
}  // namespace

Renderable::Renderable() : m_Serial(g_NextSerial++) { Registry().push_back(this); }

Renderable::~Renderable() {
    auto& all = Registry();
    // Serials rise with creation, so the list stays sorted by them and the entry is found by halves.
    const auto it = std::lower_bound(all.begin(), all.end(), m_Serial,
                                     [](const Renderable* r, std::uint64_t serial) { return r->m_Serial < serial; });
    if (it != all.end() && *it == this) all.erase(it);
}

const std::vector<Renderable*>& Renderable::All() { return Registry(); }

}  // namespace eng
