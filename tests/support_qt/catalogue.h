/*
 * Loads one language's compiled catalogue from the Qt resource root and installs it
 * application-wide for the guard's lifetime. catalogueCodes gives the codes of the available
 * catalogues.
 */
#pragma once

// Installs the interface catalogue of one language, as start-up does, for the
// life of the guard.
#include <QCoreApplication>
#include <QString>
#include <QStringList>
#include <QTranslator>

#include "support_qt/print_qstring.h"

namespace ovre_test {

inline const QStringList& catalogueCodes()
{
    // The list is built once, on the first call.
    static const QStringList codes = {"chs", "cht", "csy", "dan", "deu", "enu", "esn", "fra", "hun", "ita", "jpn",
                                      "krn", "nld", "nor", "plk", "ptb", "ptg", "rus", "sve", "tha", "trk"};
    return codes;
}

class InstalledCatalogue {
public:
    explicit InstalledCatalogue(const QString& code)
    {
        // The path is made like ":/deu.qm"; a missing resource leaves loaded_ false and nothing
        // installed.
        loaded_ = translator_.load(QStringLiteral(":/") + code + QStringLiteral(".qm"));
        if (loaded_) {
            QCoreApplication::installTranslator(&translator_);
        }
    }
    // This runs whether or not loading succeeded; removing a translator that was never installed
    // finds nothing to remove.
    ~InstalledCatalogue() { QCoreApplication::removeTranslator(&translator_); }
    InstalledCatalogue(const InstalledCatalogue&) = delete;
    InstalledCatalogue& operator=(const InstalledCatalogue&) = delete;

    bool loaded() const { return loaded_; }

private:
    QTranslator translator_;
    bool loaded_ = false;
};

}  // namespace ovre_test
