// The scale the main window opens at, and the interface font that follows it.
#include "desktop/widgets/kit/screen_fit.h"

#include <QFont>

#include <gtest/gtest.h>

namespace {

// The expected values follow min(scale, width / 968, height / 640), because the main window plus
// its frame allowance takes 968 x 640 at scale one. So 1.5 on 1366 x 768 gives min(1.5, 1.41, 1.2)
// = 1.2, while a scale already below that bound, such as 0.5, is kept.
TEST(KitScreenFit, TheWindowKeepsItsScaleWhereItFitsAndShrinksWhereNot)
{
    struct Case {
        double scale;
        QSize available;
        double fitted;
    };
    const Case cases[] = {
        {1.0, {1366, 768}, 1.0},                // standard screen: 960 x 600 and its frame fit
        {1.0, {1280, 720}, 1.0},                //
        {1.5, {1920, 1080}, 1.5},               // 144 dpi: 1440 x 900
        {1.5, {1366, 768}, 1.2},                // 144 dpi on a small screen: the height decides, 768 / 640
        {1.5, {1366, 741}, 741 / 640.0},        // a panel takes 27 pixels
        {4 / 3.0, {1280, 1024}, 1280 / 968.0},  // the width decides
        {1.0, {800, 600}, 800 / 968.0},
        {0.5, {800, 600}, 0.5},  // never enlarged
    };
    for (const Case& c : cases) {
        const double fitted = fittedScale(c.scale, c.available);
        EXPECT_DOUBLE_EQ(fitted, c.fitted) << c.scale << " " << c.available.width() << "x" << c.available.height();
        // Each length is truncated on its own, as a window built at the fitted scale would be, and
        // the sum must still fit the available area.
        EXPECT_LE(int(kMainWindowWidth * fitted) + int(kFrameAllowanceWidth * fitted), c.available.width());
        EXPECT_LE(int(kMainWindowHeight * fitted) + int(kFrameAllowanceHeight * fitted), c.available.height());
    }
}

// A window shrinks by the same bound, using its own size plus the frame allowance: 768 / 790 on
// 1024 x 750 gives 995.4 x 729.1, truncated to 995 x 729.
TEST(KitScreenFit, AnotherWindowShrinksAsTheMainWindowDoesAndIsNeverEnlarged)
{
    struct Case {
        QSize window;
        QSize available;
        QSize fitted;
    };
    const Case cases[] = {
        {{1024, 750}, {1366, 768}, {995, 729}},  // 768 / 790
        {{1024, 750}, {1280, 720}, {933, 683}},  // 720 / 790
        {{1024, 750}, {1920, 1080}, {1024, 750}},
        {{1024, 750}, {1000, 1080}, {992, 726}},  // the width decides: 1000 / 1032
        {{460, 230}, {1366, 768}, {460, 230}},
    };
    for (const Case& c : cases) {
        const QSize fitted = fittedWindowSize(c.window, c.available);
        EXPECT_EQ(fitted, c.fitted) << c.available.width() << "x" << c.available.height();
        // The scale is recovered from the fitted height, so the frame allowance is checked at that
        // scale even in the case where the width decided.
        const double scale = double(fitted.height()) / c.window.height();
        EXPECT_LE(fitted.width() + int(kFrameAllowanceWidth * scale), c.available.width());
        EXPECT_LE(fitted.height() + int(kFrameAllowanceHeight * scale), c.available.height());
    }
}

TEST(KitScreenFit, TheInterfaceFontIsTwelvePixelsAtScaleOne)
{
    // Pixel sizes are 12 times the scale, rounded to the nearest pixel: 1.2 gives 14.4, so 14, and
    // 800 / 968 gives 9.92, so 10.
    const std::pair<double, int> cases[] = {{1.0, 12}, {4 / 3.0, 16}, {1.5, 18}, {1.2, 14}, {800 / 968.0, 10}};
    for (const auto& [scale, pixels] : cases) {
        const QFont font = interfaceFontOf("verdana", scale);
        EXPECT_EQ(font.pixelSize(), pixels) << scale;
        EXPECT_EQ(font.family(), "verdana");
    }
}

}  // namespace
