/*
 * Paints a widget over a blurred, tinted copy of its outline. Distance and radius change the area
 * the effect covers, while a color change only repaints. draw takes the source padded to that
 * area, stretches it wider and taller, blurs its alpha, fills the result with the color and then
 * draws the source on top.
 */
#include "desktop/widgets/kit/custom_shadow_effect.h"

#include <QImage>
#include <QPainter>

// Qt's own blur, exported by QtWidgets for its drop-shadow effect.
QT_BEGIN_NAMESPACE
extern Q_WIDGETS_EXPORT void qt_blurImage(QPainter* p, QImage& blurImage, qreal radius, bool quality, bool alphaOnly,
                                          int transposed = 0);
QT_END_NAMESPACE

CustomShadowEffect::CustomShadowEffect(QObject* parent) : QGraphicsEffect(parent) {}

void CustomShadowEffect::setDistance(double distance)
{
    distance_ = distance;
    // Distance and radius change the rectangle boundingRectFor returns, so Qt is told to query it
    // again.
    updateBoundingRect();
}

void CustomShadowEffect::setBlurRadius(double blurRadius)
{
    blurRadius_ = blurRadius;
    updateBoundingRect();
}

void CustomShadowEffect::setColor(const QColor& color)
{
    color_ = color;
    update();
}

QRectF CustomShadowEffect::boundingRectFor(const QRectF& rect) const
{
    const double grow = distance_ + blurRadius_;
    return rect.united(rect.adjusted(-grow, -grow, grow, grow));
}

void CustomShadowEffect::draw(QPainter* painter)
{
    // With nothing to spread, the source is drawn unchanged.
    if (distance_ + blurRadius_ <= 0) {
        drawSource(painter);
        return;
    }
    QPoint offset;
    const QPixmap source = sourcePixmap(Qt::DeviceCoordinates, &offset, QGraphicsEffect::PadToEffectiveBoundingRect);
    if (source.isNull()) {
        return;
    }
    const QTransform restore = painter->worldTransform();
    // The pixmap is in device coordinates, so an identity transform places it at the offset Qt
    // returned.
    painter->setWorldTransform(QTransform());

    // The source's outline, wider by the distance on both sides and taller below.
    const QSize size(static_cast<int>(source.width() + 2 * distance_), static_cast<int>(source.height() + distance_));
    QImage outline(size, QImage::Format_ARGB32_Premultiplied);
    outline.fill(Qt::transparent);
    {
        QPainter outlinePainter(&outline);
        outlinePainter.setCompositionMode(QPainter::CompositionMode_Source);
        outlinePainter.drawPixmap(QPointF(-distance_, 0),
                                  source.scaled(size, Qt::IgnoreAspectRatio, Qt::FastTransformation));
    }

    QImage blurred(size, QImage::Format_ARGB32_Premultiplied);
    blurred.fill(Qt::transparent);
    {
        QPainter blurPainter(&blurred);
        // Only the alpha channel is blurred; the colors are replaced by the tint next.
        qt_blurImage(&blurPainter, outline, blurRadius_, false, true);
    }
    outline = blurred;

    {
        QPainter tint(&outline);
        // SourceIn keeps the blurred alpha and swaps every color for color_, so the shadow's
        // opacity is the blur's alpha times the color's own alpha.
        tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
        tint.fillRect(outline.rect(), color_);
    }

    painter->drawImage(offset, outline);
    // The source is drawn over its shadow at the same offset, then the caller's transform is
    // restored.
    painter->drawPixmap(offset, source);
    painter->setWorldTransform(restore);
}
