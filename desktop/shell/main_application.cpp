#include "desktop/shell/main_application.h"

#include <QFileOpenEvent>

#include "base/logging.h"
#include "desktop/shell/core/global_connector.h"
#include "desktop/widgets/local_target_choice.h"

MainApplication::MainApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    // The bus's first use: it is created here, on the GUI thread.
    connect(this, SIGNAL(sigOpenDB(QString)), GlobalConnector::getInstance(), SIGNAL(sigOpenDB(QString)));
    // Posted, not called: the request is handled once the loop runs and the
    // main window is shown. argc no longer counts Qt's own options.
    if (argc >= 2 && argv[1] != nullptr) {
        postEvent(this, new QFileOpenEvent(QString::fromUtf8(argv[1])), Qt::NormalEventPriority);
    }
}

bool MainApplication::event(QEvent* e)
{
    if (e->type() == QEvent::FileOpen) {
        openDB(static_cast<QFileOpenEvent*>(e)->file());
    }
    return QApplication::event(e);
}

void MainApplication::openDB(const QString& path)
{
    if (path.isEmpty()) {
        return;
    }
    const QString target = localTargetPathOf(path);
    OVRE_LOG_INFO("openDB targetPath=[%s]", target.toUtf8().constData());
    emit sigOpenDB(target);
}
