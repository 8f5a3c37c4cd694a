#pragma once
// A white panel with a soft drop shadow drawn from eight pictures: the base of
// the program's sheets, which show inside the window instead of as dialogs.

#include <QFrame>

class QPainter;

class OvreSheet : public QFrame {
public:
    explicit OvreSheet(QWidget* parent);

    // The only content, centred in a new horizontal box.
    void setWidget(QWidget* content);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    // Corners whole, edges stretched, all within the shadow width of the rim.
    void drawShadow(QPainter& painter);

    int shadowWidth_;

private:
    void applyMargins();
};
