#pragma once
// Where the program's windows meet the Linux screen: which logical DPI counts
// as scale 1, the largest scale at which the fixed-size main window still fits
// the screen's free area, and pop-ups kept inside that area.

#include <QObject>
#include <QRect>
#include <QSize>

class QFont;
class QString;
class QWidget;

// Scale 1 is the desktop's standard logical DPI: 96 on Linux (and Windows).
constexpr double kStandardLogicalDpi = 96.0;

// The main window's fixed size at scale 1.
constexpr int kMainWindowWidth = 960;
constexpr int kMainWindowHeight = 600;

// What a window manager adds around a window at scale 1 (borders, title bar).
// It is known only once a window is mapped, and the scale is chosen before.
constexpr int kFrameAllowanceWidth = 8;
constexpr int kFrameAllowanceHeight = 40;

// `scale`, or the largest smaller one at which the main window and its frame,
// both at that scale, fit into `available`.
double fittedScale(double scale, const QSize& available);

// The free area (without panels and docks) of the screen that holds the
// widget's centre, or of the primary screen.
QRect availableGeometryFor(const QWidget* widget);

// The interface font of a family: 12 pixels at scale 1, as 12 points were at
// the 72 dpi that the program's pixel sizes were drawn for.
QFont interfaceFontOf(const QString& family, double scale);

// Moves a top-level widget so that its frame lies inside `area`; one larger
// than the area keeps its top-left corner in it.
void moveInside(QWidget* window, const QRect& area);

// Installed on a pop-up: every time it is shown it is moved wholly onto the
// free area of its screen, whatever size it has grown to since it was placed.
class KeepOnScreenFilter : public QObject {
public:
    explicit KeepOnScreenFilter(QObject* parent = nullptr) : QObject(parent) {}
    bool eventFilter(QObject* watched, QEvent* event) override;
};
