// The answers the GUI tests give modal windows (support_qt/modal_answer.h):
// a window no answer closes fails its test, named, and its loop ends, so the
// test goes on instead of hanging; an answer that runs events meanwhile is
// not handed its window a second time.
#include <QDialog>
#include <QElapsedTimer>
#include <QMenu>
#include <QTest>

#include <functional>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "desktop/widgets/kit/ovre_message_sheet.h"
#include "desktop/widgets/kit/sheet_test_window.h"
#include "support_qt/modal_answer.h"

using ovre_test::whenShown;

namespace {

const int kShortBoundMs = 1500;

// Runs `exec` under an answer that looks at the window and leaves it open;
// gives back how long the run lasted.
template <typename W>
qint64 runUnanswered(W* window, const std::function<void()>& exec)
{
    bool seen = false;
    auto answer = whenShown<W>([window]() { return window->isVisible() ? window : nullptr; },
                               [&seen](W*) { seen = true; }, kShortBoundMs);
    QElapsedTimer clock;
    clock.start();
    exec();
    EXPECT_TRUE(seen);
    EXPECT_FALSE(window->isVisible());
    return clock.elapsed();
}

TEST(ModalAnswer, AWindowNoAnswerClosesFailsNamedAndItsLoopEnds)
{
    // Far below the guard's own end of a run, which would show as -99.
    const qint64 limit = kShortBoundMs + 5000;
    {
        QDialog dialog;
        dialog.setWindowTitle(QStringLiteral("Left open"));
        qint64 took = 0;
        EXPECT_NONFATAL_FAILURE(took = runUnanswered(&dialog, [&dialog] { dialog.exec(); }),
                                "no answer closed the QDialog \"Left open\"");
        EXPECT_LT(took, limit);
    }
    {
        QMenu menu;
        menu.addAction(QStringLiteral("One"));
        qint64 took = 0;
        EXPECT_NONFATAL_FAILURE(took = runUnanswered(&menu, [&menu] { menu.exec(QPoint(10, 10)); }),
                                "no answer closed the QMenu");
        EXPECT_LT(took, limit);
    }
    {
        kit_test::SheetWindow window;
        window.showActive();
        OvreMessageSheet sheet(OvreMessageSheet::TypeError, QStringLiteral("Left open"), &window);
        int ret = 1;
        qint64 took = 0;
        EXPECT_NONFATAL_FAILURE(took = runUnanswered(&sheet, [&] { ret = kit_test::execWhile(sheet, [] {}); }),
                                "no answer closed the OvreMessageSheet");
        EXPECT_LT(took, limit);
        EXPECT_EQ(ret, 0);
    }
}

// An answer that waits runs events, among them the Show of other widgets:
// it is not handed its window again while it waits.
TEST(ModalAnswer, AnAnswerThatWaitsIsNotHandedItsWindowAgain)
{
    QDialog dialog;
    QWidget* late = new QWidget(&dialog);
    late->hide();
    int answers = 0;
    auto answer = whenShown<QDialog>([&dialog]() { return dialog.isVisible() ? &dialog : nullptr; },
                                     [&answers, late](QDialog* shown) {
                                         ++answers;
                                         late->show();
                                         QTest::qWait(300);
                                         shown->reject();
                                     });
    dialog.exec();
    EXPECT_EQ(answers, 1);
}

}  // namespace
