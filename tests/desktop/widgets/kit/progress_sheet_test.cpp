// The progress sheet: its percentages, its one way to cancel, its run inside
// the window and its one-line text.
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocument>

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "desktop/widgets/kit/message_label.h"
#include "desktop/widgets/kit/ovre_mask.h"
#include "desktop/widgets/kit/progress_sheet.h"
#include "desktop/widgets/kit/sheet_test_window.h"
#include "desktop/widgets/kit/strtable.h"
#include "support_qt/screenshot.h"

using kit_test::execWhile;
using kit_test::scaled;
using kit_test::SheetWindow;

namespace {

// The progress sheet on a mask over a shown window, as the main window has it.
struct Progress {
    // Declared before sheet so the window exists when the sheet's initializer takes its address as
    // parent.
    SheetWindow window;
    // Once createMask has run, the sheet's parent widget is the mask, which mask() relies on.
    ProgressSheet* sheet = new ProgressSheet(&window);

    Progress()
    {
        // Hidden before the window is shown, so the sheet comes up only through show or exec,
        // never along with its parent.
        sheet->hide();
        window.showActive();
        OvreMask::createMask(sheet, &window);
    }
    OvreMask* mask() const { return qobject_cast<OvreMask*>(sheet->parentWidget()); }
    QProgressBar* bar() const { return sheet->findChild<QProgressBar*>(); }
    QPushButton* cancel() const { return sheet->findChild<QPushButton*>(); }
    // The line above the bar, and the percentage beside it.
    QLabel* label(bool percent) const
    {
        for (QLabel* l : sheet->findChildren<QLabel*>()) {
            // Both labels are MessageLabels: the percentage holds plain text such as "0%", while
            // the line above the bar is empty or holds markup starting with '<', so this test
            // tells them apart.
            const bool isPercent = !l->text().isEmpty() && !l->text().startsWith(QLatin1Char('<'));
            if (dynamic_cast<MessageLabel*>(l) != nullptr && isPercent == percent) {
                return l;
            }
        }
        return nullptr;
    }
    QString percent() const { return label(true)->text(); }
};

// What the percent label and the bar showed when the sheet was hidden, that
// is before done reset them.
struct AtHide : QObject {
    Progress& p;
    QString percent;
    // -2 stays only if no Hide arrived; it differs from -1, the value a reset bar reports.
    int bar = -2;
    explicit AtHide(Progress& progress) : p(progress) { p.sheet->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override
    {
        // Hide is where the run's end is seen before done resets the percentage to "0%" and the
        // bar to -1; returning false lets the sheet still handle the event.
        if (event->type() == QEvent::Hide) {
            percent = p.percent();
            bar = p.bar()->value();
        }
        return false;
    }
};

}  // namespace

TEST(KitProgressSheet, BuiltAsACompactPanel)
{
    Progress p;
    // Sizes are logical pixels passed through scaled, so the test holds at any scale the tests run
    // with.
    EXPECT_EQ(p.sheet->size(), QSize(scaled(370), scaled(170)));
    EXPECT_EQ(p.bar()->size(), QSize(scaled(250), scaled(16)));
    EXPECT_FALSE(p.bar()->isTextVisible());
    EXPECT_EQ(p.bar()->minimum(), 0);
    EXPECT_EQ(p.bar()->maximum(), 100);
    EXPECT_EQ(p.percent(), QStringLiteral("0%"));
    ASSERT_NE(p.cancel(), nullptr);
    EXPECT_EQ(p.cancel()->text(), StrTable::LoadStr(kStrCancel));
}

TEST(KitProgressSheet, ValuesWhileIdle)
{
    // Each case shows the sheet without exec, so values arrive while no loop runs; for example
    // {37, 150} ends the run showing "100%" while the bar keeps 37, because the bar ignores a
    // value above its maximum, and {37, -5} shows "-5%" but leaves the bar at 37 and the sheet up.
    const struct {
        int before;  // -1: none
        int value;
        QString percentAtHide;  // empty: the sheet stays up
        int barAtHide;
        QString percentAfter;
        int barAfter;
    } cases[] = {
        {-1, 0, {}, 0, QStringLiteral("0%"), 0},
        {-1, 37, {}, 0, QStringLiteral("37%"), 37},
        {-1, 99, {}, 0, QStringLiteral("99%"), 99},
        {37, 100, QStringLiteral("100%"), 100, QStringLiteral("0%"), -1},
        {37, 150, QStringLiteral("100%"), 37, QStringLiteral("0%"), -1},
        {37, -5, {}, 0, QStringLiteral("-5%"), 37},
    };
    for (const auto& c : cases) {
        Progress p;
        p.sheet->show();
        // A before of -1 means no earlier value is given.
        if (c.before >= 0) {
            p.sheet->updateValue(c.before);
        }
        AtHide atHide(p);
        QSignalSpy finished(p.sheet, &ProgressSheet::finished);
        p.sheet->updateValue(c.value);
        // An empty percentAtHide marks the cases where the sheet must stay up.
        const bool ends = !c.percentAtHide.isEmpty();
        EXPECT_EQ(p.sheet->isVisible(), !ends) << c.value;
        EXPECT_EQ(p.mask()->isVisible(), !ends) << c.value;
        EXPECT_EQ(finished.count(), ends ? 1 : 0) << c.value;
        if (ends) {
            EXPECT_EQ(finished.at(0).at(0).toInt(), 0);
            EXPECT_EQ(atHide.percent, c.percentAtHide) << c.value;
            EXPECT_EQ(atHide.bar, c.barAtHide) << c.value;
        }
        EXPECT_EQ(p.percent(), c.percentAfter) << c.value;
        EXPECT_EQ(p.bar()->value(), c.barAfter) << c.value;
    }
}

// Percentages queued from another thread, as the copy task sends them, end
// the run at 100 and leave the sheet ready for the next copy.
TEST(KitProgressSheet, QueuedPercentagesEndTheRun)
{
    Progress p;
    QSignalSpy cancelled(p.sheet, &ProgressSheet::sigCancel);
    std::thread copy;
    const int answer = execWhile(*p.sheet, [&] {
        // The thread only posts calls by name, so updateValue must be invokable; values 0, 20 …
        // 100 are queued, and the last one ends the run.
        copy = std::thread([sheet = p.sheet] {
            for (int value = 0; value <= 100; value += 20) {
                QMetaObject::invokeMethod(sheet, "updateValue", Qt::QueuedConnection, Q_ARG(int, value));
            }
        });
    });
    // Joined only after exec returns; the thread has finished posting by then and touches no
    // widget.
    copy.join();
    EXPECT_EQ(answer, 0);
    EXPECT_EQ(cancelled.count(), 0);
    EXPECT_FALSE(p.mask()->isVisible());
    EXPECT_EQ(p.percent(), QStringLiteral("0%"));
    // Values still queued after the end are dropped with the sheet's posted events.
    QCoreApplication::processEvents();
    // The sheet stays hidden after the leftover values are delivered or dropped.
    EXPECT_FALSE(p.sheet->isVisible());

    // The same sheet serves the next copy.
    EXPECT_EQ(execWhile(*p.sheet, [&] { p.sheet->updateValue(120); }), 0);
}

TEST(KitProgressSheet, CancelEmitsOnceAndEndsTheRun)
{
    Progress p;
    QSignalSpy cancelled(p.sheet, &ProgressSheet::sigCancel);
    QSignalSpy finished(p.sheet, &ProgressSheet::finished);
    bool maskUp = false;
    // The value set while running must keep the mask up until Cancel is clicked, and then
    // sigCancel and finished each fire once.
    const int answer = execWhile(*p.sheet, [&] {
        p.sheet->updateValue(42);
        maskUp = p.mask()->isVisible();
        QTest::mouseClick(p.cancel(), Qt::LeftButton);
    });
    EXPECT_TRUE(maskUp);
    EXPECT_EQ(answer, 0);
    EXPECT_EQ(cancelled.count(), 1);
    EXPECT_EQ(finished.count(), 1);
    EXPECT_FALSE(p.mask()->isVisible());
    EXPECT_EQ(p.percent(), QStringLiteral("0%"));
}

TEST(KitProgressSheet, NoKeyAndNoCloseEndsIt)
{
    Progress p;
    QSignalSpy cancelled(p.sheet, &ProgressSheet::sigCancel);
    bool stillRunning = false;
    bool closed = true;
    int second = 0;
    const int answer = execWhile(*p.sheet, [&] {
        // None of these keys may reach the window or end the run.
        for (int key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) {
            p.window.type(key);
        }
        closed = p.window.close();
        // A second exec on a running sheet returns -1 at once instead of nesting a loop.
        second = p.sheet->exec();
        stillRunning = p.sheet->isVisible();
        p.sheet->quit();
    });
    EXPECT_FALSE(closed);
    EXPECT_EQ(second, -1);
    EXPECT_TRUE(stillRunning);
    EXPECT_EQ(answer, 0);
    EXPECT_EQ(cancelled.count(), 0);
    EXPECT_TRUE(p.window.keysSeen.isEmpty());
    EXPECT_EQ(p.window.closesSeen, 0);
    // Ended, the window is the user's again.
    p.window.close();
    // The refused close above was not counted, so this close is the first the window sees.
    EXPECT_EQ(p.window.closesSeen, 1);
}

TEST(KitProgressSheet, EveryEndTakesTheMaskDown)
{
    Progress hidden;
    EXPECT_EQ(execWhile(*hidden.sheet, [&] { hidden.sheet->hide(); }), 0);
    EXPECT_FALSE(hidden.mask()->isVisible());

    Progress deleted;
    QPointer<OvreMask> mask = deleted.mask();
    QPointer<ProgressSheet> sheet = deleted.sheet;
    // Deleting the sheet ends its loop with 0, but the mask goes only with the deferred deletes,
    // which is why they are sent before checking it.
    EXPECT_EQ(execWhile(*deleted.sheet, [&] { delete sheet.data(); }), 0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(mask.isNull());
    deleted.window.close();
    EXPECT_EQ(deleted.window.closesSeen, 1);
}

TEST(KitProgressSheet, OneLineOfTextElidedAtItsEnd)
{
    Progress p;
    QLabel* line = p.label(false);
    ASSERT_NE(line, nullptr);
    // The line above the bar never wraps, so long names must be elided.
    EXPECT_FALSE(line->wordWrap());

    const QString prefix = StrTable::LoadStr(kStrCopyingFile) + QStringLiteral(": ");
    const struct {
        QString name;
        bool elided;
    } cases[] = {
        {QStringLiteral("a<b&c 12px.txt"), false},
        {QStringLiteral("A very long <name> & a longer tail of words, enough to pass the width of the sheet.docx"),
         true},
    };
    for (const auto& c : cases) {
        // The name's '<' and '&' reach the label escaped, so the plain text read back equals the
        // name as given.
        p.sheet->setText(prefix + c.name);
        QTextDocument document;
        document.setHtml(line->text());
        const QString shown = document.toPlainText();
        if (c.elided) {
            // Elision cuts at the end, leaving U+2026 as the last character and the prefix and the
            // start of the name intact.
            EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
            EXPECT_TRUE(shown.startsWith(prefix + QStringLiteral("A very long <name> &"))) << shown.toStdString();
        } else {
            EXPECT_EQ(shown, prefix + c.name);
        }
        // The whole line, ellipsis and all, fits the label: nothing clipped.
        p.sheet->show();
        // The sheet must be shown for the label to be laid out and its contents rectangle to have
        // its real width.
        EXPECT_LE(line->fontMetrics().horizontalAdvance(shown), line->contentsRect().width()) << shown.toStdString();
        // Less than two font heights means the text takes a single line.
        EXPECT_LE(line->sizeHint().height(), 2 * line->fontMetrics().height());
        p.sheet->hide();
    }
}

TEST(KitScreenshot, ProgressSheetOverTheWindow)
{
    Progress p;
    p.sheet->setText(StrTable::LoadStr(kStrCopyingFile) + QStringLiteral(": ") +
                     QStringLiteral("Quarterly <R&D> report with a rather long name 12px.xlsx"));
    bool saved = false;
    execWhile(*p.sheet, [&] {
        p.sheet->updateValue(37);
        QCoreApplication::processEvents();
        // Scale with two decimals and pixel ratio go into the file name, so screenshots taken
        // under different settings do not overwrite each other.
        const QString name = QStringLiteral("sheet_progress_scale_%1_ratio_%2")
                                 .arg(DPIinfo::getInstance()->getDPI(), 0, 'f', 2)
                                 .arg(DPIinfo::getInstance()->getDPR());
        saved = ovre_test::saveScreenshot(&p.window, name);
        // quit ends the run once the screenshot is saved, so the loop does not wait for a value of
        // 100.
        p.sheet->quit();
    });
    EXPECT_TRUE(saved);
}
