#include "desktop/widgets/kit/screen_fit.h"

#include <QEvent>
#include <QFont>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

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

QRect availableGeometryFor(const QWidget* widget)
{
    QScreen* screen = QGuiApplication::screenAt(widget->frameGeometry().center());
    if (screen == nullptr) {
        screen = QGuiApplication::primaryScreen();
    }
    return screen != nullptr ? screen->availableGeometry() : QRect();
}

void moveInside(QWidget* window, const QRect& area)
{
    if (area.isEmpty()) {
        return;
    }
    const QRect frame = window->frameGeometry();
    int left = std::min(frame.left(), area.right() - frame.width() + 1);
    int top = std::min(frame.top(), area.bottom() - frame.height() + 1);
    left = std::max(left, area.left());
    top = std::max(top, area.top());
    if (left != frame.left() || top != frame.top()) {
        window->move(left, top);
    }
}

bool KeepOnScreenFilter::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
        auto* popup = static_cast<QWidget*>(watched);
        if (popup->isWindow()) {
            moveInside(popup, availableGeometryFor(popup));
        }
    }
    return QObject::eventFilter(watched, event);
}
