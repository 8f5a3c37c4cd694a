#pragma once
// Where the program's windows meet the Linux screen: which logical DPI counts
// as scale 1, the largest scale at which the fixed-size main window still fits
// the screen's free area, and the interface font at a scale.

#include <QSize>

class QFont;
class QString;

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

// A window of `size` at scale 1, shrunk as the main window is where it and
// its frame would not fit into `available`; never enlarged.
QSize fittedWindowSize(const QSize& size, const QSize& available);

// The interface font of a family: 12 pixels at scale 1, as 12 points were at
// the 72 dpi that the program's pixel sizes were drawn for.
QFont interfaceFontOf(const QString& family, double scale);
