/*
 * Paints a white panel framed by an eight-piece drop shadow, with the shadow width and content
 * margins derived from the program's scale. The constructor and showEvent set the contents
 * margins, and setWidget centres one content widget in a new layout. paintEvent draws the shadow
 * first, then fills the area inside the shadow band with white.
 */
#include "desktop/widgets/kit/ovre_sheet.h"

#include <QHBoxLayout>
#include <QPainter>

#include "desktop/widgets/kit/dpi_info.h"

namespace {

constexpr int kShadowWidth = 22;

// Image ids of the shadow's pieces.
constexpr int kTopLeft = 43;
constexpr int kTop = 44;
constexpr int kTopRight = 45;
constexpr int kRight = 46;
constexpr int kBottomRight = 47;
constexpr int kBottom = 48;
constexpr int kBottomLeft = 49;
constexpr int kLeft = 50;

double scale()
{
    return DPIinfo::getInstance()->getDPI();
}

// An edge piece stretched to its strip, unsmoothed so it stays a clean gradient.
QPixmap stretched(int id, int width, int height)
{
    return DPIinfo::getInstance()->getScaledPixmap(id).scaled(width, height, Qt::IgnoreAspectRatio,
                                                              Qt::FastTransformation);
}

}  // namespace

// The 22 logical pixel shadow width is truncated after scaling, giving 33 at scale 1.5.
OvreSheet::OvreSheet(QWidget* parent) : QFrame(parent), shadowWidth_(static_cast<int>(kShadowWidth * scale()))
{
    applyMargins();
}

void OvreSheet::applyMargins()
{
    // The margin is scaled once more, so the content keeps clear of the panel's
    // rim at scales above 1.
    const int margin = static_cast<int>(shadowWidth_ * scale());
    // At scale 1.5 the shadow is 33 wide, and the margin is 33 times 1.5, truncated to 49.
    setContentsMargins(margin, margin, margin, margin);
}

void OvreSheet::setWidget(QWidget* content)
{
    // Any earlier layout is deleted before the new one is set; the widgets it held are not deleted
    // with it.
    delete layout();
    auto* box = new QHBoxLayout(this);
    box->addWidget(content, 0, Qt::AlignCenter);
    updateGeometry();
    adjustSize();
}

void OvreSheet::showEvent(QShowEvent* event)
{
    // Margins are set again before every show, replacing any that were set in between.
    applyMargins();
    QWidget::showEvent(event);
}

void OvreSheet::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event);
    QPainter painter(this);
    drawShadow(painter);
    const int w = shadowWidth_;
    painter.setPen(Qt::NoPen);
    painter.setBrush(QBrush(Qt::white, Qt::SolidPattern));
    // The white panel leaves the shadow band free. For a 300 by 200 sheet with w 33, it is 234 by
    // 134 at (33, 33).
    painter.drawRect(w, w, width() - 2 * w, height() - 2 * w);
}

void OvreSheet::drawShadow(QPainter& painter)
{
    const DPIinfo* info = DPIinfo::getInstance();
    const int w = shadowWidth_;
    const int W = width();
    const int H = height();

    // Each corner is drawn from its own image into a w by w square. The four edges below are
    // stretched to fill the spans between the corners.
    painter.drawPixmap(QRect(0, 0, w, w), info->getScaledPixmap(kTopLeft));
    painter.drawPixmap(QRect(W - w, 0, w, w), info->getScaledPixmap(kTopRight));
    painter.drawPixmap(QRect(0, H - w, w, w), info->getScaledPixmap(kBottomLeft));
    painter.drawPixmap(QRect(W - w, H - w, w, w), info->getScaledPixmap(kBottomRight));

    painter.drawPixmap(QRect(0, w, w, H - 2 * w), stretched(kLeft, w, H - 2 * w));
    painter.drawPixmap(QRect(W - w, w, w, H - 2 * w), stretched(kRight, w, H - 2 * w));
    painter.drawPixmap(QRect(w, 0, W - 2 * w, w), stretched(kTop, W - 2 * w, w));
    painter.drawPixmap(QRect(w, H - w, W - 2 * w, w), stretched(kBottom, W - 2 * w, w));
}
