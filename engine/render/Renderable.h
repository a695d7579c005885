#pragma once
// Base of everything drawn in the world pass (sprites, meshes, lines, particles). The renderer
// draws every active and enabled Renderable, sorted by draw layer (DrawLayers), then
// orderInLayer, then creation order.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Component.h"

namespace eng {

class Painter;

class Renderable : public Component {
public:
    Renderable();
    ~Renderable() override;
    Renderable(const Renderable&) = delete;
    Renderable& operator=(const Renderable&) = delete;

    // Every Renderable that exists, in creation order: the renderer's list, so a frame need not
    // look through every component of every object.
    static const std::vector<Renderable*>& All();

    std::string sortingLayer = "Default";
    int orderInLayer = 0;

    std::uint64_t CreationSerial() const { return m_Serial; }

    // Draws in world units through painter.WorldToScreen(); called once per rendered frame.
    virtual void Draw(Painter& painter) = 0;

private:
    std::uint64_t m_Serial;
};

}  // namespace eng
