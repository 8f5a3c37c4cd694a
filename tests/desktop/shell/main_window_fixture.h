#pragma once
// The real main window over the real controller on its own thread, as
// start-up builds them, driven like a user drives it. Every request runs the
// window's wait sheet, a nested loop: a click returns when the answer has
// arrived. Dialogs and sheets that ask something are answered by answers
// made before the click (support_qt/modal_answer.h).

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QFileDialog>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTest>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "desktop/shell/core/controller_thread_manager.h"
#include "desktop/shell/main_widget.h"
#include "desktop/shell/welcome_widget.h"
#include "desktop/widgets/browser_widget.h"
#include "desktop/widgets/kit/ovre_message_sheet.h"
#include "desktop/widgets/kit/progress_sheet.h"
#include "desktop/widgets/table_widget.h"
#include "ovrededup/protocol/cancel_signal.h"
#include "shell_fixture.h"
#include "support/image_writer.h"
#include "support/temp_dir.h"
#include "support_qt/screenshot.h"

namespace shell_test {

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The copy's cancel is a SIGTERM: recorded, as in the program.
        ASSERT_TRUE(Protocol::CancelSignal::install());
        // The texts as start-up loads them, the copy's among them.
        loadInterfaceTexts(getDefaultLanguage());
        manager = std::make_unique<ControllerThreadManager>(nullptr);
        window = std::make_unique<MainWidget>(manager->getController()->tempFolderPath());
        manager->startThread();
        window->show();
    }

    void TearDown() override
    {
        // Written only now: a part of a test may run with rights that cannot write them.
        for (const auto& shot : shots) {
            EXPECT_TRUE(shot.second.save(ovre_test::screenshotDir() + "/" + shot.first + ".png"))
                << shot.first.toStdString();
        }
        shots.clear();
        window.reset();
        manager.reset();
    }

    // Lets the controller finish everything asked of it and delivers its
    // answers. The wait sheet ends at the first answer, which may belong to
    // an earlier request (the tree asks for sub-folders on its own).
    void settle()
    {
        for (int round = 0; round < 3; ++round) {
            QMetaObject::invokeMethod(manager->getController(), []() {}, Qt::BlockingQueuedConnection);
            QCoreApplication::processEvents();
        }
    }

    void click(QAbstractButton* button)
    {
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
        settle();
    }

    BrowserWidget* browser() const { return window->browserPage(); }
    TableWidget* table() const { return browser()->table(); }
    int page() const { return window->pages()->currentIndex(); }

    // Opens the target's .bkpi file through the welcome page's dialog.
    void openByDialog(const QString& file)
    {
        auto answer = whenShown<QFileDialog>(visibleTopLevel<QFileDialog>, [file](QFileDialog* dialog) {
            chooseInFileDialog(dialog, file);
        });
        click(window->welcomePage()->localButton());
    }

    // The names the table shows, top to bottom.
    QStringList tableNames() const
    {
        QStringList names;
        for (int row = 0; row < table()->rowCount(); ++row) {
            if (table()->item(row, 0) != nullptr) {
                names << table()->item(row, 0)->text();
            }
        }
        return names;
    }

    int rowOf(const QString& name) const
    {
        for (int row = 0; row < table()->rowCount(); ++row) {
            if (table()->item(row, 0) != nullptr && table()->item(row, 0)->text() == name) {
                return row;
            }
        }
        return -1;
    }

    QPoint centreOfRow(int row) const { return table()->visualItemRect(table()->item(row, 0)).center(); }

    // The row of `name`, waited for: a cloud folder's listing may still be on
    // its way when the controller has settled.
    int waitForRow(const QString& name) const
    {
        return QTest::qWaitFor([&]() { return rowOf(name) >= 0; }, 30000) ? rowOf(name) : -1;
    }

    void selectRow(const QString& name)
    {
        const int row = waitForRow(name);
        ASSERT_GE(row, 0) << name.toStdString();
        table()->scrollToItem(table()->item(row, 0));
        QTest::mouseClick(table()->viewport(), Qt::LeftButton, Qt::NoModifier, centreOfRow(row));
        settle();
    }

    void doubleClickRow(const QString& name)
    {
        const int row = waitForRow(name);
        ASSERT_GE(row, 0) << name.toStdString();
        table()->scrollToItem(table()->item(row, 0));
        const QPoint centre = centreOfRow(row);
        // What the platform sends for a double click: QTest's own sends no press.
        QTest::mouseClick(table()->viewport(), Qt::LeftButton, Qt::NoModifier, centre);
        QTest::mouseDClick(table()->viewport(), Qt::LeftButton, Qt::NoModifier, centre);
        QTest::mouseRelease(table()->viewport(), Qt::LeftButton, Qt::NoModifier, centre);
        settle();
    }

    // Selects `name` and copies it with "Copy to" into `folder`.
    void copyTo(const QString& name, const std::string& folder)
    {
        selectRow(name);
        const QString destination = QString::fromStdString(folder);
        auto answer = whenShown<QFileDialog>(visibleTopLevel<QFileDialog>, [destination](QFileDialog* dialog) {
            chooseInFileDialog(dialog, destination);
        });
        auto* copy = browser()->findChild<QAbstractButton*>("copyBtn");
        ASSERT_NE(copy, nullptr);
        ASSERT_TRUE(copy->isEnabled());
        click(copy);
    }

    // The visible message sheet that asks or tells something (not the wait).
    OvreMessageSheet* shownSheet() const
    {
        for (OvreMessageSheet* sheet : window->findChildren<OvreMessageSheet*>()) {
            if (sheet != window->waitSheet() && sheet->isVisible()) {
                return sheet;
            }
        }
        return nullptr;
    }

    static QString textOf(QWidget* sheet)
    {
        QStringList texts;
        for (QLabel* label : sheet->findChildren<QLabel*>()) {
            texts << label->text();
        }
        return texts.join("\n");
    }

    // Answers the next sheet with `button`, keeping its text in `seen` and,
    // when `shot` names one, a picture of the window with the sheet up.
    std::unique_ptr<ovre_test::ModalAnswer> answerSheet(QMessageBox::StandardButton button, QStringList* seen,
                                                        const QString& shot = QString())
    {
        return whenShown<OvreMessageSheet>([this]() { return shownSheet(); },
                                           [this, button, seen, shot](OvreMessageSheet* sheet) {
                                               if (seen != nullptr) {
                                                   *seen << textOf(sheet);
                                               }
                                               if (!shot.isEmpty()) {
                                                   shots.emplace_back(shot, window->grab());
                                               }
                                               QPushButton* which = sheet->button(button);
                                               ASSERT_NE(which, nullptr);
                                               QTest::mouseClick(which, Qt::LeftButton);
                                           });
    }

    // Copies `name` into `to`, answering the message sheet, and gives back
    // what the window told.
    QStringList copyAndListen(const QString& name, const std::string& to, const QString& shot)
    {
        QStringList told;
        auto ok = answerSheet(QMessageBox::Ok, &told, shot);
        copyTo(name, to);
        return told;
    }

    bool waitSheetShown() const { return window->waitSheet()->isVisible(); }

    // A line of a message that names a file or folder, as the sheet holds it.
    static QString line(const QString& text) { return QStringLiteral("<br>") + text.toHtmlEscaped(); }

    // Whether a sheet's text holds `text` whole, as one line of its rich-text
    // paragraph.
    static bool shows(const QString& told, const QString& text)
    {
        return told.contains(QStringLiteral(">") + text + QStringLiteral("</p>")) ||
               told.contains(QStringLiteral(">") + text + QStringLiteral("<br>"));
    }

    TestSupport::TempDir dir;
    std::unique_ptr<ControllerThreadManager> manager;
    std::unique_ptr<MainWidget> window;
    std::vector<std::pair<QString, QPixmap>> shots;
};

}  // namespace shell_test
