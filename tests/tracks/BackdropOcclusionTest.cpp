// Backdrop layers skip the rows that a strip in front of them hides: per run of screen columns,
// a strip hides from the lowest row at which every one of those columns turns solid to its foot.

#include <gtest/gtest.h>

#include <limits>

#include "scenes/TrackBackdrop.h"

namespace {

// A strip 10 pixels wide and 20 high: columns 0..4 are solid from row 5, 5..7 from row 12,
// 8..9 have a gap at the foot and so are never solid to it.
eng::Painter::PixelArt Skyline() {
    eng::Painter::PixelArt art;
    art.width = 10;
    art.height = 20;
    art.opaqueFrom = {5, 5, 5, 5, 5, 12, 12, 12, 20, 20};
    art.coveredFrom = {5, 5, 5, 5, 5, 12, 12, 12, 3, 3};
    return art;
}

TEST(BackdropOcclusion, AStripHidesFromItsLowestSolidRowInTheColumns) {
    const eng::Painter::PixelArt art = Skyline();
    BackdropPlacement strip{&art, 100, 200, 10};  // tiles at x = 100, 110, ...; top row 200
    constexpr int kScreen = 220;                  // its foot is the screen's
    struct Case {
        int x0, x1, hiddenFrom;
    };
    for (const Case& c : {Case{100, 105, 205}, Case{100, 108, 212}, Case{103, 106, 212},
                          Case{110, 115, 205},     // the next tile
                          Case{95, 98, 212},       // the tile before, columns 5..7
                          Case{100, 110, kScreen}, // the gap at the foot hides nothing
                          Case{118, 120, kScreen}}) {
        SCOPED_TRACE(testing::Message() << c.x0 << ".." << c.x1);
        EXPECT_EQ(strip.SolidFrom(c.x0, c.x1, kScreen), c.hiddenFrom);
    }
    // A strip whose foot stands above the screen's lets the sky show below it: it hides nothing.
    EXPECT_EQ(strip.SolidFrom(100, 105, kScreen + 1), kScreen + 1);
    BackdropPlacement none;
    EXPECT_EQ(none.SolidFrom(0, 10, kScreen), kScreen);
}

}  // namespace
