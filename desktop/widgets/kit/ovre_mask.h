#pragma once
// A translucent overlay over a window that carries one sheet: it shows and hides
// with the sheet and goes away when the sheet leaves it.

#include <QFrame>
#include <QObject>

class OvreMask;

class OvreMaskPrivate : public QObject {
public:
    OvreMaskPrivate(OvreMask* mask, QObject* parent);

    // Dims the mask, takes the sheet into its layout and covers the window.
    void init(QWidget* sheet);

    OvreMask* mask;
    QWidget* sheet = nullptr;
};

class OvreMask : public QFrame {
    Q_OBJECT

public:
    // Puts `sheet` on a new mask over `parent` (the sheet's parent when null).
    // Returns the sheet, or null when there is no sheet or no parent to cover.
    static QWidget* createMask(QWidget* sheet, QWidget* parent);

    OvreMask(QWidget* sheet, QWidget* parent);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void childEvent(QChildEvent* event) override;

private:
    OvreMaskPrivate* d;
};
