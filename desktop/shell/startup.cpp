#include "desktop/shell/startup.h"

#include <unistd.h>

#include <cstdio>

#include <QDir>
#include <QFont>
#include <QIcon>
#include <QLibraryInfo>
#include <QTranslator>

#include "desktop/shell/core/controller_thread_manager.h"
#include "desktop/shell/core/error_messages.h"
#include "desktop/shell/core/global_connector.h"
#include "desktop/shell/core/interface_language.h"
#include "desktop/shell/main_application.h"
#include "desktop/shell/main_widget.h"
#include "desktop/shell/quit_signals.h"
#include "desktop/widgets/kit/dpi_info.h"
#include "desktop/widgets/kit/screen_fit.h"
#include "desktop/widgets/kit/strtable.h"
#include "ovrededup/protocol/cancel_signal.h"
#include "ovrededup/protocol/protobuf_log.h"

namespace {

const int kProgramIconImage = 63;

QtMessageHandler qtHandler = nullptr;

// While the application object is built, a fatal message of Qt (no display,
// no platform plugin) is printed as Qt words it and ends the program with a
// failure code, instead of an abort and a core dump.
void startupMessages(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtFatalMsg) {
        std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
        std::fflush(stderr);
        _exit(1);
    }
    if (qtHandler != nullptr) {
        qtHandler(type, context, message);
    }
}

}  // namespace

QStringList bundledLibraryPaths(const QString& programPath)
{
    QDir dir(QDir::current().absoluteFilePath(programPath));
    dir.cdUp();  // the executable's folder
    dir.cdUp();  // the folder that holds it
    if (!dir.cd(QStringLiteral("Frameworks"))) {
        return {};
    }
    QStringList paths{dir.path()};
    dir.cd(QStringLiteral("plugins"));
    paths << dir.path();
    return paths;
}

QString interfaceFontFamily(const QString& languageCode)
{
    return languageCode == QLatin1String("tha") ? QStringLiteral("Microsoft Sans Serif") : QStringLiteral("verdana");
}

void loadInterfaceTexts(const QString& languageCode)
{
    StrTable::InitStrTable();
    StrTable::SetLanguageLocale(interfaceLocale(languageCode));
    installCopyTexts();
}

QFont interfaceFont(const QString& languageCode)
{
    return interfaceFontOf(interfaceFontFamily(languageCode), DPIinfo::getInstance()->getDPI());
}

bool loadQtCatalogue(QTranslator& translator, const QString& languageCode)
{
    return translator.load(interfaceLocale(languageCode), QStringLiteral("qt"), QStringLiteral("_"),
                           QLibraryInfo::location(QLibraryInfo::TranslationsPath)) &&
           !translator.isEmpty();
}

VarnelWindows::VarnelWindows()
{
    // Before the first widget reads the scale: the main window must fit.
    DPIinfo::getInstance()->fitMainWindowToScreen();

    // Qt's own texts (file dialogs, standard buttons) in the same language;
    // ours, installed later, are asked first.
    if (loadQtCatalogue(qtTranslator_, getDefaultLanguage())) {
        QCoreApplication::installTranslator(&qtTranslator_);
    }
    // A missing catalogue leaves the translator empty: English throughout.
    if (translator_.load(QStringLiteral(":/") + getDefaultLanguage() + QStringLiteral(".qm")) &&
        !translator_.isEmpty()) {
        QCoreApplication::installTranslator(&translator_);
    }
    loadInterfaceTexts(getDefaultLanguage());

    manager_ = std::make_unique<ControllerThreadManager>(nullptr);
    window_ = std::make_unique<MainWidget>(manager_->getController()->tempFolderPath());
    manager_->startThread();
    QObject::connect(qApp, SIGNAL(aboutToQuit()), manager_.get(), SLOT(slotQuit()));

    QApplication::setFont(interfaceFont(getDefaultLanguage()));
    window_->setWindowIcon(QIcon(DPIinfo::getInstance()->getScaledPixmap(kProgramIconImage)));
    window_->setWindowTitle(StrTable::LoadStr(kStrAppName));
}

// The window first, then the controller and its thread, then the catalogues.
VarnelWindows::~VarnelWindows()
{
    window_.reset();
    manager_.reset();
    // The bus outlives these windows: answers the controller posted to it
    // before its thread ended must not reach windows made after these.
    QCoreApplication::removePostedEvents(GlobalConnector::getInstance(), QEvent::MetaCall);
    QCoreApplication::removeTranslator(&translator_);
    QCoreApplication::removeTranslator(&qtTranslator_);
}

int runVarnel(int& argc, char** argv)
{
    // Before any thread: a cancel is a recorded SIGTERM, a broken pipe no signal.
    Protocol::CancelSignal::install();
    Protocol::InstallProtobufLogHandler();

    const QStringList bundled = bundledLibraryPaths(QString::fromLocal8Bit(argv[0]));
    if (!bundled.isEmpty()) {
        QCoreApplication::setLibraryPaths(bundled);
    }

    // The sign-in view's web engine shares its GL contexts with the widgets;
    // it has to be said before the application object exists.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    qtHandler = qInstallMessageHandler(startupMessages);
    MainApplication app(argc, argv);
    qInstallMessageHandler(qtHandler);
    // Before the window shows: a Ctrl-C as soon as it is seen quits cleanly
    // (once the loop runs) instead of ending the process on the spot.
    QuitSignals quitSignals;

    VarnelWindows windows;
    windows.mainWindow().show();
    return QApplication::exec();
}
