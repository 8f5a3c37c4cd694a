#pragma once
// A shown, active window for sheets to run over, and a way to act from inside
// a sheet's own event loop.

#include <QApplication>
#include <QKeyEvent>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <functional>

#include <gtest/gtest.h>

#include "desktop/widgets/kit/dpi_info.h"
#include "desktop/widgets/kit/strtable.h"

namespace kit_test {

inline int scaled(double length)
{
    return static_cast<int>(length * DPIinfo::getInstance()->getDPI());
}

// Records the keys and close requests that get past every filter.
class SheetWindow : public QWidget {
public:
    explicit SheetWindow(int width = 960, int height = 600)
    {
        StrTable::InitStrTable();
        setObjectName(QStringLiteral("mainwidget"));
        setStyleSheet(QStringLiteral("#mainwidget{background-color: #F4F8FA;}"));
        setFixedSize(scaled(width), scaled(height));
    }
    void showActive()
    {
        show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(this));
        activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(this));
    }
    // A key typed by the user: it goes to the focus widget and up from there.
    void type(int key)
    {
        QWidget* target = QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : this;
        QTest::keyClick(target, static_cast<Qt::Key>(key));
    }

    QList<int> keysSeen;
    int closesSeen = 0;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        keysSeen.append(event->key());
        QWidget::keyPressEvent(event);
    }
    void closeEvent(QCloseEvent* event) override
    {
        ++closesSeen;
        event->ignore();  // the fixture's window stays
    }
};

// Runs `exec` of the sheet with `during` called inside its loop; returns what
// exec returns. A run nobody ends is ended after a while with -99 so that a
// faulty sheet fails the test instead of hanging it.
template <class Sheet>
int execWhile(Sheet& sheet, const std::function<void()>& during)
{
    QTimer::singleShot(0, &sheet, during);
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &sheet, [&sheet] { sheet.done(-99); });
    guard.start(10000);
    return sheet.exec();
}

}  // namespace kit_test
