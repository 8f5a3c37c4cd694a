#include "desktop/widgets/kit/screen_fit.h"

#include <QFont>

#include <algorithm>

namespace {

constexpr int kInterfaceFontPixels = 12;

// `scale`, or the largest smaller one at which `window` and its frame fit.
double scaleToFit(double scale, const QSize& window, const QSize& available)
{
    // The frame grows with the scale as the window does.
    const double widest = available.width() / double(window.width() + kFrameAllowanceWidth);
    const double tallest = available.height() / double(window.height() + kFrameAllowanceHeight);
    return std::min({scale, widest, tallest});
}

}  // namespace

double fittedScale(double scale, const QSize& available)
{
    return scaleToFit(scale, QSize(kMainWindowWidth, kMainWindowHeight), available);
}

QSize fittedWindowSize(const QSize& size, const QSize& available)
{
    const double scale = scaleToFit(1.0, size, available);
    return QSize(int(size.width() * scale), int(size.height() * scale));
}

QFont interfaceFontOf(const QString& family, double scale)
{
    QFont font(family);
    font.setPixelSize(qRound(kInterfaceFontPixels * scale));
    return font;
}
