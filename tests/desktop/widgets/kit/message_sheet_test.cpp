// The message sheet: its buttons by type, the answers of its keys and buttons,
// its run inside the window and its text.
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QHideEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocument>
#include <QUrl>
#include <QtTest/qtestspontaneevent.h>

#include <algorithm>

#include <gtest/gtest.h>

#include "desktop/widgets/kit/message_label.h"
#include "desktop/widgets/kit/ovre_mask.h"
#include "desktop/widgets/kit/ovre_message_sheet.h"
#include "desktop/widgets/kit/sheet_test_window.h"
#include "desktop/widgets/kit/strtable.h"
#include "support/temp_dir.h"
#include "support_qt/screenshot.h"

using kit_test::execWhile;
using kit_test::scaled;
using kit_test::SheetWindow;

namespace {

constexpr int kOk = QDialogButtonBox::Ok;
constexpr int kSave = QDialogButtonBox::Save;
constexpr int kDiscard = QDialogButtonBox::Discard;

QString entry(StrEntry index)
{
    return StrTable::LoadStr(index);
}

// The sheet on a mask over a shown, active window, as the main window puts it.
struct RunningSheet {
    SheetWindow window;
    OvreMessageSheet* sheet;

    explicit RunningSheet(OvreMessageSheet::MessageType type, const QString& text = QStringLiteral("Message"))
        : sheet(new OvreMessageSheet(type, text, &window))
    {
        sheet->hide();
        window.showActive();
        OvreMask::createMask(sheet, &window);
    }
    QPushButton* button(int which) const { return sheet->button(static_cast<QMessageBox::StandardButton>(which)); }
    OvreMask* mask() const { return qobject_cast<OvreMask*>(sheet->parentWidget()); }
};

QLabel* textLabel(OvreMessageSheet* sheet)
{
    for (QLabel* label : sheet->findChildren<QLabel*>()) {
        if (dynamic_cast<MessageLabel*>(label) != nullptr) {
            return label;
        }
    }
    return nullptr;
}

// What the user reads in the label.
QString shownText(QLabel* label)
{
    QTextDocument document;
    document.setHtml(label->text());
    return document.toPlainText();
}

}  // namespace

TEST(KitMessageSheet, EachTypeGetsItsButtonsAndPicture)
{
    const struct {
        int type;
        QList<int> buttons;  // standard-button values
        bool picture;
    } cases[] = {
        {0, {}, true},
        {1, {kOk}, true},
        {2, {kOk}, true},
        {3, {kOk, kDiscard}, true},
        {4, {kOk, kSave, kDiscard}, true},
        {5, {}, false},
        {-1, {}, false},
    };
    for (const auto& c : cases) {
        SheetWindow window;
        OvreMessageSheet sheet(static_cast<OvreMessageSheet::MessageType>(c.type), QStringLiteral("Text"), &window);
        auto* box = sheet.findChild<QDialogButtonBox*>();
        ASSERT_NE(box, nullptr);
        QList<int> present;
        for (QAbstractButton* b : box->buttons()) {
            present.append(box->standardButton(b));
            EXPECT_EQ(b->focusPolicy(), Qt::NoFocus) << "type " << c.type;
        }
        std::sort(present.begin(), present.end());
        EXPECT_EQ(present, c.buttons) << "type " << c.type;

        bool picture = false;
        for (QLabel* label : sheet.findChildren<QLabel*>()) {
            picture = picture || !label->pixmap(Qt::ReturnByValue).isNull();
        }
        EXPECT_EQ(picture, c.picture) << "type " << c.type;
        if (QPushButton* ok = sheet.button(QMessageBox::Ok)) {
            EXPECT_TRUE(ok->isDefault());
            EXPECT_EQ(ok->text(), entry(c.type == 4 ? kStrSkip : kStrOk)) << "type " << c.type;
        }
        if (QPushButton* save = sheet.button(QMessageBox::Save)) {
            EXPECT_EQ(save->text(), entry(kStrOverwrite));
        }
        if (QPushButton* discard = sheet.button(QMessageBox::Discard)) {
            EXPECT_EQ(discard->text(), entry(kStrCancel));
        }
    }
    EXPECT_EQ(entry(kStrSkip), QStringLiteral("Skip"));
    EXPECT_EQ(entry(kStrPathExists), QStringLiteral("The file/folder (%1) already exists."));
    EXPECT_EQ(entry(kStrOverwrite), QStringLiteral("Overwrite"));
}

// Every answer of the overwrite question, by mouse and by key; exec, the
// clicked button and finished agree.
TEST(KitMessageSheet, OverwriteQuestionAnswers)
{
    const struct {
        const char* how;
        int button;  // clicked with the mouse; 0: a key instead
        int key;
        int answer;
    } cases[] = {
        {"Skip clicked", kOk, 0, kOk},
        {"Overwrite clicked", kSave, 0, kSave},
        {"Cancel clicked", kDiscard, 0, kDiscard},
        {"Space", 0, Qt::Key_Space, kOk},
        {"Return", 0, Qt::Key_Return, kOk},
        {"Enter", 0, Qt::Key_Enter, kOk},
        {"Escape", 0, Qt::Key_Escape, kDiscard},
    };
    for (const auto& c : cases) {
        RunningSheet s(OvreMessageSheet::TypeOverwrite);
        QSignalSpy finished(s.sheet, &OvreMessageSheet::finished);
        bool maskUp = false;
        const int answer = execWhile(*s.sheet, [&] {
            maskUp = s.mask()->isVisible() && s.sheet->isVisible();
            if (c.button != 0) {
                QTest::mouseClick(s.button(c.button), Qt::LeftButton);
            } else {
                s.window.type(c.key);
            }
        });
        EXPECT_TRUE(maskUp) << c.how;
        EXPECT_EQ(answer, c.answer) << c.how;
        EXPECT_EQ(s.sheet->getClickedButton(), c.answer) << c.how;
        ASSERT_EQ(finished.count(), 1) << c.how;
        EXPECT_EQ(finished.at(0).at(0).toInt(), c.answer) << c.how;
        EXPECT_FALSE(s.sheet->isVisible()) << c.how;
        EXPECT_FALSE(s.mask()->isVisible()) << c.how;
        EXPECT_TRUE(s.window.keysSeen.isEmpty()) << c.how;
    }
}

TEST(KitMessageSheet, KeysWithoutTheirButtonAreSwallowedToo)
{
    // An error sheet has no Cancel: Escape does nothing, Return answers OK.
    RunningSheet error(OvreMessageSheet::TypeError);
    EXPECT_EQ(error.sheet->getClickedButton(), 0);
    bool stillRunning = false;
    const int answer = execWhile(*error.sheet, [&] {
        error.window.type(Qt::Key_Escape);
        error.window.type(Qt::Key_A);
        stillRunning = error.sheet->isVisible();
        error.window.type(Qt::Key_Return);
    });
    EXPECT_TRUE(stillRunning);
    EXPECT_EQ(answer, kOk);
    EXPECT_TRUE(error.window.keysSeen.isEmpty());

    // A wait sheet swallows every key and ends only by done or quit.
    RunningSheet wait(OvreMessageSheet::TypeWait);
    QSignalSpy finished(wait.sheet, &OvreMessageSheet::finished);
    stillRunning = false;
    const int waited = execWhile(*wait.sheet, [&] {
        for (int key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space, Qt::Key_X}) {
            wait.window.type(key);
        }
        stillRunning = wait.sheet->isVisible();
        wait.sheet->quit();
    });
    EXPECT_TRUE(stillRunning);
    EXPECT_EQ(waited, 0);
    EXPECT_EQ(wait.sheet->getClickedButton(), 0);
    ASSERT_EQ(finished.count(), 1);
    EXPECT_EQ(finished.at(0).at(0).toInt(), 0);
    EXPECT_TRUE(wait.window.keysSeen.isEmpty());
    // With no sheet running the window has its keys again.
    wait.window.type(Qt::Key_X);
    EXPECT_EQ(wait.window.keysSeen, QList<int>{Qt::Key_X});
}

TEST(KitMessageSheet, WindowCannotBeClosedWhileItRuns)
{
    RunningSheet s(OvreMessageSheet::TypeError);
    bool closed = true;
    const int answer = execWhile(*s.sheet, [&] {
        closed = s.window.close();
        s.sheet->done(5);
    });
    EXPECT_FALSE(closed);
    EXPECT_EQ(s.window.closesSeen, 0);
    EXPECT_EQ(answer, 5);
    s.window.close();
    EXPECT_EQ(s.window.closesSeen, 1);
}

TEST(KitMessageSheet, WidthFollowsTheParent)
{
    const double scale = DPIinfo::getInstance()->getDPI();
    const struct {
        int parentWidth;  // logical
        int width;        // logical, at scale 1
    } cases[] = {{600, 480}, {520, 480}, {519, 479}, {400, 360}, {300, 260}};
    for (const auto& c : cases) {
        SheetWindow window(c.parentWidth, 400);
        OvreMessageSheet sheet(OvreMessageSheet::TypeError, QStringLiteral("Some text"), &window);
        // The parent's scaled width is cut to whole pixels first.
        const double parent = window.width() / scale;
        const int logical = parent < 520 ? static_cast<int>(parent - 40) : 480;
        if (scale == 1.0) {
            EXPECT_EQ(logical, c.width);
        }
        EXPECT_EQ(sheet.width(), scaled(logical)) << "parent " << c.parentWidth;
        EXPECT_EQ(sheet.minimumWidth(), sheet.maximumWidth());
        EXPECT_EQ(sheet.sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
    }
}

TEST(KitMessageSheet, SecondExecWhileWaitingReturnsAtOnce)
{
    RunningSheet s(OvreMessageSheet::TypeWait);
    int inner = 0;
    const int outer = execWhile(*s.sheet, [&] {
        inner = s.sheet->exec();
        s.sheet->done(7);
    });
    EXPECT_EQ(inner, -1);
    EXPECT_EQ(outer, 7);
    // Run again after done: a new loop.
    EXPECT_EQ(execWhile(*s.sheet, [&] { s.sheet->quit(); }), 0);
    // done on an idle sheet only hides it and reports.
    QSignalSpy finished(s.sheet, &OvreMessageSheet::finished);
    s.sheet->show();
    s.sheet->done(3);
    EXPECT_FALSE(s.mask()->isVisible());
    EXPECT_EQ(finished.count(), 1);
}

// Sheets nest: a question over a running wait sheet answers first, and the
// wait goes on until its own end.
TEST(KitMessageSheet, NestedSheetsEachAnswerTheirOwnRun)
{
    RunningSheet wait(OvreMessageSheet::TypeWait);
    auto* question = new OvreMessageSheet(OvreMessageSheet::TypeOverwrite, QStringLiteral("?"), &wait.window);
    OvreMask::createMask(question, &wait.window);
    int answered = 0;
    bool waitStillUp = false;
    const int waited = execWhile(*wait.sheet, [&] {
        answered = execWhile(*question, [&] { wait.window.type(Qt::Key_Escape); });
        waitStillUp = wait.sheet->isVisible();
        wait.window.type(Qt::Key_Return);  // swallowed by the wait sheet
        wait.sheet->done(0);
    });
    EXPECT_EQ(answered, kDiscard);
    EXPECT_TRUE(waitStillUp);
    EXPECT_EQ(waited, 0);
    EXPECT_TRUE(wait.window.keysSeen.isEmpty());
    delete question;
}

TEST(KitMessageSheet, EveryEndTakesTheMaskDown)
{
    // Hidden by someone else: the run ends with 0 and the mask goes down.
    RunningSheet hidden(OvreMessageSheet::TypeError);
    EXPECT_EQ(execWhile(*hidden.sheet, [&] { hidden.sheet->hide(); }), 0);
    EXPECT_FALSE(hidden.mask()->isVisible());
    hidden.sheet->done(0);

    // A minimised window hides the sheet spontaneously: the run goes on.
    RunningSheet minimised(OvreMessageSheet::TypeError);
    bool stillRunning = false;
    EXPECT_EQ(execWhile(*minimised.sheet,
                        [&] {
                            QHideEvent spontaneous;
                            QSpontaneKeyEvent::setSpontaneous(&spontaneous);
                            // sendEvent would clear the spontaneous mark.
                            QApplication::instance()->notify(minimised.sheet, &spontaneous);
                            stillRunning = minimised.sheet->exec() == -1;
                            minimised.sheet->done(9);
                        }),
              9);
    EXPECT_TRUE(stillRunning);

    // Deleted while it runs: exec returns 0, the mask goes with the deferred
    // deletes and the window can be closed again.
    RunningSheet deleted(OvreMessageSheet::TypeError);
    QPointer<OvreMask> mask = deleted.mask();
    QPointer<OvreMessageSheet> sheet = deleted.sheet;
    EXPECT_EQ(execWhile(*deleted.sheet, [&] { delete sheet.data(); }), 0);
    EXPECT_TRUE(sheet.isNull());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(mask.isNull());
    deleted.window.close();
    EXPECT_EQ(deleted.window.closesSeen, 1);
}

// Names come escaped; only the sheet's markup is markup, and only lengths in
// markup follow the scale.
TEST(KitMessageSheet, NamesShowAsThemselves)
{
    for (const QString& name : {QStringLiteral("a<b.txt"), QStringLiteral("R&D"), QStringLiteral("12px.txt"),
                                QStringLiteral("2.5px <b>x</b>")}) {
        SheetWindow window;
        const QString text = entry(kStrPathExists).arg(name.toHtmlEscaped());
        OvreMessageSheet sheet(OvreMessageSheet::TypeOverwrite, text, &window);
        QLabel* label = textLabel(&sheet);
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(shownText(label), entry(kStrPathExists).arg(name));
        EXPECT_EQ(label->textFormat(), Qt::RichText);
        EXPECT_TRUE(label->wordWrap());
        EXPECT_TRUE(label->text().startsWith(QStringLiteral("<p style='line-height: %1px;'>").arg(scaled(20))));
    }
    // The caller's own markup keeps its meaning and its lengths are scaled.
    SheetWindow window;
    OvreMessageSheet sheet(OvreMessageSheet::TypeError,
                           QStringLiteral("<span style='letter-spacing: 2.5px;'>R&amp;D</span>"), &window);
    const QString shown = textLabel(&sheet)->text();
    EXPECT_TRUE(shown.contains(QStringLiteral("letter-spacing: %1px;").arg(scaled(2.5)))) << shown.toStdString();
    EXPECT_EQ(shownText(textLabel(&sheet)), QStringLiteral("R&D"));
}

TEST(KitScreenshot, OverwriteQuestionOverTheWindow)
{
    StrTable::InitStrTable();
    RunningSheet s(OvreMessageSheet::TypeOverwrite,
                   entry(kStrPathExists).arg(QStringLiteral("Quarterly <R&D> report 12px.xlsx").toHtmlEscaped()));
    bool saved = false;
    execWhile(*s.sheet, [&] {
        QCoreApplication::processEvents();
        const QString name = QStringLiteral("sheet_overwrite_question_scale_%1_ratio_%2")
                                 .arg(DPIinfo::getInstance()->getDPI(), 0, 'f', 2)
                                 .arg(DPIinfo::getInstance()->getDPR());
        saved = ovre_test::saveScreenshot(&s.window, name);
        s.sheet->done(0);
    });
    EXPECT_TRUE(saved);
}

namespace {

// Stands in for the desktop's program for local files.
class FileOpener : public QObject {
    Q_OBJECT
public:
    Q_INVOKABLE void open(const QUrl& url) { opened << url; }
    QList<QUrl> opened;
};

// A message with a "Log" link to `path`, built as a partial copy builds it.
QString messageWithLog(const std::string& path)
{
    const QUrl log = QUrl::fromLocalFile(QString::fromStdString(path));
    return QStringLiteral(
               "Partially copied the file/folder (docs/sub).<br><a style='white-space:nowrap' "
               "href=\"%1\">Log</a>")
        .arg(QString::fromLatin1(log.toEncoded()).toHtmlEscaped());
}

// While it lives, no program can open a local file: no browser named, none on the path.
struct NoOpener {
    NoOpener() : path(qgetenv("PATH")), browser(qgetenv("BROWSER")), defaultBrowser(qgetenv("DEFAULT_BROWSER"))
    {
        qputenv("PATH", QByteArray("/nonexistent"));
        qunsetenv("BROWSER");
        qunsetenv("DEFAULT_BROWSER");
    }
    ~NoOpener()
    {
        qputenv("PATH", path);
        restore("BROWSER", browser);
        restore("DEFAULT_BROWSER", defaultBrowser);
    }
    static void restore(const char* name, const QByteArray& value)
    {
        if (value.isEmpty()) {
            qunsetenv(name);
        } else {
            qputenv(name, value);
        }
    }
    QByteArray path;
    QByteArray browser;
    QByteArray defaultBrowser;
};

}  // namespace

// A click on the log link hands the log file's own URL to the desktop's
// program for it; where there is none, the link gives way to its word and the
// log's path, which the user can then select and copy. The path's "&" and
// "\1" show as themselves.
TEST(KitMessageSheet, TheLogLinkOpensTheLogOrShowsItsPath)
{
    TestSupport::TempDir dir;
    const std::string log = dir.path() + "/my log & \\1 more.txt";
    {
        RunningSheet running(OvreMessageSheet::TypeError, messageWithLog(log));
        QLabel* label = textLabel(running.sheet);
        ASSERT_NE(label, nullptr);
        FileOpener opener;
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &opener, "open");
        emit label->linkActivated(QString::fromLatin1(QUrl::fromLocalFile(QString::fromStdString(log)).toEncoded()));
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        ASSERT_EQ(opener.opened.size(), 1);
        EXPECT_EQ(opener.opened.front().toLocalFile().toStdString(), log);
        EXPECT_TRUE(label->text().contains(QStringLiteral(">Log</a>")));
    }
    RunningSheet running(OvreMessageSheet::TypeError, messageWithLog(log));
    QLabel* label = textLabel(running.sheet);
    ASSERT_NE(label, nullptr);
    bool shot = false;
    execWhile(*running.sheet, [&] {
        {
            NoOpener none;
            emit label->linkActivated(
                QString::fromLatin1(QUrl::fromLocalFile(QString::fromStdString(log)).toEncoded()));
        }
        QCoreApplication::processEvents();
        shot = ovre_test::saveScreenshot(&running.window, QStringLiteral("message_log_path_shown"));
        running.sheet->done(0);
    });
    EXPECT_FALSE(label->text().contains(QStringLiteral("<a "))) << label->text().toStdString();
    EXPECT_EQ(shownText(label),
              QStringLiteral("Partially copied the file/folder (docs/sub).\nLog: ") + QString::fromStdString(log));
    EXPECT_TRUE(label->textInteractionFlags() & Qt::TextSelectableByMouse);
    EXPECT_TRUE(shot);
}

#include "message_sheet_test.moc"
