#pragma once
// The desktop program's start-up, from the first word of the command line to
// the end of the event loop.

#include <QFont>
#include <QString>
#include <QStringList>

// The bundled library folders beside a program installed as a bundle:
// <bundle>/Frameworks and <bundle>/Frameworks/plugins, <bundle> being the
// folder that holds the executable's folder. Empty when there is no such
// "Frameworks" folder: Qt then keeps its own paths, which on Linux it needs to
// find its platform plugin.
QStringList bundledLibraryPaths(const QString& programPath);

class QTranslator;

// The font family of the interface language.
QString interfaceFontFamily(const QString& languageCode);

// The application font of the interface language at the screen's scale.
QFont interfaceFont(const QString& languageCode);

// Loads Qt's own catalogue of the interface language from Qt's translations
// folder; false when there is none (English then).
bool loadQtCatalogue(QTranslator& translator, const QString& languageCode);

// main: builds the application, the controller on its thread and the main
// window, and runs the event loop; returns its exit code.
int runVarnel(int& argc, char** argv);
