// Varnel as built, with a driver in the user's place for one copy: once the
// target on the command line is open, it asks for the folder and the copy
// that VARNEL_DRIVEN_COPY names ("folder|file|destination"), through the bus
// as the browse page does. At the copy's first percentage the process stops
// itself (SIGSTOP), so that the test that started it can send it a signal
// while the copy is surely under way. With a fourth part, "|next", the
// driver presses the progress sheet's Cancel there instead and, once the
// copy has ended, copies `next` into the same destination.

#include <signal.h>

#include <QAbstractButton>
#include <QApplication>
#include <QStackedWidget>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>

#include "desktop/shell/core/global_connector.h"
#include "desktop/shell/main_widget.h"
#include "desktop/widgets/kit/progress_sheet.h"

namespace {

const char kCopyVariable[] = "VARNEL_DRIVEN_COPY";

MainWidget* mainWindow()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* window = qobject_cast<MainWidget*>(widget)) {
            return window;
        }
    }
    return nullptr;
}

// Runs `act` once, at the first percentage of a copy that is not its end.
void atTheFirstPercentage(GlobalConnector* bus, std::function<void()> act)
{
    auto done = std::make_shared<bool>(false);
    QObject::connect(bus, &GlobalConnector::sigUpdateValue, bus, [done, act](int value) {
        if (!*done && value > 0 && value < 100) {
            *done = true;
            act();
        }
    });
}

void pressCancelThenCopy(MainWidget* window, const QString& next, const QString& destination)
{
    GlobalConnector* bus = GlobalConnector::getInstance();
    atTheFirstPercentage(bus, [window] { window->progressSheet()->findChild<QAbstractButton*>()->click(); });
    // The cancelled copy ends with its code; the next copy starts after it.
    auto copied = std::make_shared<bool>(false);
    QObject::connect(bus, &GlobalConnector::sigRaiseError, bus, [bus, copied, next, destination](QString, int) {
        if (!*copied) {
            *copied = true;
            QTimer::singleShot(0, bus,
                               [bus, next, destination] { emit bus->sigCopyTo(QStringList(next), destination); });
        }
    });
}

void copyOnceOpen()
{
    MainWidget* window = mainWindow();
    if (window == nullptr || window->pages()->currentIndex() != 1) {
        QTimer::singleShot(50, copyOnceOpen);  // the target is still opening
        return;
    }
    const QStringList copy = qEnvironmentVariable(kCopyVariable).split('|');
    if (copy.size() != 3 && copy.size() != 4) {
        qFatal("%s is not folder|file|destination[|next]", kCopyVariable);
    }
    GlobalConnector* bus = GlobalConnector::getInstance();
    if (copy.size() == 4) {
        pressCancelThenCopy(window, copy[3], copy[2]);
    } else {
        atTheFirstPercentage(bus, [] { raise(SIGSTOP); });
    }
    emit bus->sigUpdatePath(copy[0]);
    emit bus->sigCopyTo(QStringList(copy[1]), copy[2]);
}

void startDriver()
{
    if (qEnvironmentVariableIsSet(kCopyVariable)) {
        QTimer::singleShot(0, copyOnceOpen);
    }
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(startDriver)
