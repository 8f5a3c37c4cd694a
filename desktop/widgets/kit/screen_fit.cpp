#include "desktop/widgets/kit/screen_fit.h"

#include <QFont>

#include <algorithm>

namespace {
constexpr int kInterfaceFontPixels = 12;
}  // namespace

double fittedScale(double scale, const QSize& available)
{
    // The frame grows with the scale as the window does.
    const double widest = available.width() / double(kMainWindowWidth + kFrameAllowanceWidth);
    const double tallest = available.height() / double(kMainWindowHeight + kFrameAllowanceHeight);
    return std::min({scale, widest, tallest});
}

QFont interfaceFontOf(const QString& family, double scale)
{
    QFont font(family);
    font.setPixelSize(qRound(kInterfaceFontPixels * scale));
    return font;
}
