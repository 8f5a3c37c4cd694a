// Varnel as built, with a driver in the user's place for one copy: once the
// target on the command line is open, it asks for the folder and the copy
// that VARNEL_DRIVEN_COPY names ("folder|file|destination"), through the bus
// as the browse page does. At the copy's first percentage the process stops
// itself (SIGSTOP), so that the test that started it can send it a signal
// while the copy is surely under way.

#include <signal.h>

#include <QApplication>
#include <QStackedWidget>
#include <QStringList>
#include <QTimer>

#include "desktop/shell/core/global_connector.h"
#include "desktop/shell/main_widget.h"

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

void stopAtTheFirstPercentage(GlobalConnector* bus)
{
    QObject::connect(bus, &GlobalConnector::sigUpdateValue, bus, [](int value) {
        static bool stopped = false;
        if (!stopped && value > 0 && value < 100) {
            stopped = true;
            raise(SIGSTOP);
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
    if (copy.size() != 3) {
        qFatal("%s is not folder|file|destination", kCopyVariable);
    }
    GlobalConnector* bus = GlobalConnector::getInstance();
    stopAtTheFirstPercentage(bus);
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
