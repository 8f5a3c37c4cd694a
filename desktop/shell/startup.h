#pragma once
// The desktop program's start-up, from the first word of the command line to
// the end of the event loop.

#include <QFont>
#include <QString>
#include <QStringList>
#include <QTranslator>

#include <memory>

// The bundled library folders beside a program installed as a bundle:
// <bundle>/Frameworks and <bundle>/Frameworks/plugins, <bundle> being the
// folder that holds the executable's folder. Empty when there is no such
// "Frameworks" folder: Qt then keeps its own paths, which on Linux it needs to
// find its platform plugin.
QStringList bundledLibraryPaths(const QString& programPath);

class ControllerThreadManager;
class MainWidget;

// The font family of the interface language.
QString interfaceFontFamily(const QString& languageCode);

// The string table, its language's locale and the copy's own texts, in the
// language of the catalogue installed before (`languageCode`); start-up fills
// them once before any window exists.
void loadInterfaceTexts(const QString& languageCode);

// The application font of the interface language at the screen's scale.
QFont interfaceFont(const QString& languageCode);

// Loads Qt's own catalogue of the interface language from Qt's translations
// folder; false when there is none (English then).
bool loadQtCatalogue(QTranslator& translator, const QString& languageCode);

// What start-up builds once the application object exists, in its order: the
// scale fitted to the screen, Qt's and the program's catalogues of the
// interface language, the string table, the controller on its thread, the
// main window (not yet shown), the interface font, the window's icon and
// title. Destroyed in reverse order.
class VarnelWindows {
public:
    VarnelWindows();
    ~VarnelWindows();
    VarnelWindows(const VarnelWindows&) = delete;
    VarnelWindows& operator=(const VarnelWindows&) = delete;

    MainWidget& mainWindow() const { return *window_; }

private:
    QTranslator qtTranslator_;
    QTranslator translator_;
    std::unique_ptr<ControllerThreadManager> manager_;
    std::unique_ptr<MainWidget> window_;
};

// main: builds the application, the controller on its thread and the main
// window, and runs the event loop; returns its exit code.
int runVarnel(int& argc, char** argv);
