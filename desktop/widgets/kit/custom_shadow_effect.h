#pragma once
// A blurred drop shadow behind a widget, shifted down by a distance and reaching
// a little to both sides.

#include <QColor>
#include <QGraphicsEffect>

class CustomShadowEffect : public QGraphicsEffect {
    Q_OBJECT

public:
    explicit CustomShadowEffect(QObject* parent = nullptr);

    void setDistance(double distance);
    double distance() const { return distance_; }
    void setBlurRadius(double blurRadius);
    double blurRadius() const { return blurRadius_; }
    void setColor(const QColor& color);
    QColor color() const { return color_; }

    // The rectangle grown by distance + blur radius on every side.
    QRectF boundingRectFor(const QRectF& rect) const override;

protected:
    void draw(QPainter* painter) override;

private:
    double distance_ = 4.0;
    double blurRadius_ = 10.0;
    QColor color_{0, 0, 0, 80};
};
