#pragma once
// Event filters that keep mouse clicks from a widget: a menu that must stay open
// on release, a calendar's navigation bar that must not take presses itself.

#include <QObject>

// Swallows mouse button releases.
class MouseReleaseFilter : public QObject {
public:
    explicit MouseReleaseFilter(QObject* parent = nullptr) : QObject(parent) {}
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// Swallows mouse button presses, releases and double-clicks.
class MouseButtonFilter : public QObject {
public:
    explicit MouseButtonFilter(QObject* parent = nullptr) : QObject(parent) {}
    bool eventFilter(QObject* watched, QEvent* event) override;
};
