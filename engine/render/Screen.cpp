#include "engine/render/Screen.h"

namespace eng::Screen {
namespace {
int g_Width = kDefaultWidth;
int g_Height = kDefaultHeight;
}  // namespace

int Width() { return g_Width; }
int Height() { return g_Height; }

void SetSize(int widthPx, int heightPx) {
    if (widthPx <= 0 || heightPx <= 0) return;  // a minimised window reports 0; keep the last size
    g_Width = widthPx;
    g_Height = heightPx;
}

}  // namespace eng::Screen
