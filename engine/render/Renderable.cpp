#include "engine/render/Renderable.h"

namespace eng {
namespace {
std::uint64_t g_NextSerial = 1;
}

Renderable::Renderable() : m_Serial(g_NextSerial++) {}

}  // namespace eng
