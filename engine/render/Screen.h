#pragma once
// The size of what is drawn to, in pixels. The renderer keeps it current (window resizes);
// without a renderer it stays at the 1280x720 landscape default, so layout and hit-testing work
// headless.

namespace eng::Screen {

constexpr int kDefaultWidth = 1280;
constexpr int kDefaultHeight = 720;

int Width();
int Height();
void SetSize(int widthPx, int heightPx);

}  // namespace eng::Screen
