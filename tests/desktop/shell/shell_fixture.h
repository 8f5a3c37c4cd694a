#pragma once
// Pieces the shell's tests share: the interface language chosen through the
// desktop preference the program reads, the catalogue installed as start-up
// installs it, and the answers for modal windows and sheets
// (support_qt/modal_answer.h).

#include <QApplication>
#include <QFont>
#include <QLineEdit>
#include <QStringList>
#include <QTemporaryDir>

#include <map>
#include <memory>

#include "desktop/shell/core/interface_language.h"
#include "desktop/shell/startup.h"
#include "desktop/widgets/kit/strtable.h"
#include "support_qt/catalogue.h"
#include "support_qt/modal_answer.h"

namespace shell_test {

// A desktop language tag for each catalogue code.
inline QString tagForCode(const QString& code)
{
    static const std::map<QString, QString> tags = {
        {"chs", "zh-Hans"}, {"cht", "zh-Hant"}, {"csy", "cs"}, {"dan", "da"},    {"deu", "de"},    {"enu", "en"},
        {"esn", "es"},      {"fra", "fr"},      {"hun", "hu"}, {"ita", "it"},    {"jpn", "ja"},    {"krn", "ko"},
        {"nld", "nl"},      {"nor", "nb"},      {"plk", "pl"}, {"ptb", "pt-BR"}, {"ptg", "pt-PT"}, {"rus", "ru"},
        {"sve", "sv"},      {"tha", "th"},      {"trk", "tr"},
    };
    const auto it = tags.find(code);
    return it == tags.end() ? QString() : it->second;
}

// The user's preferred language for the life of the object, standing in for
// the locale environment (read once per process); its catalogue installed, its
// texts loaded and its font set as start-up does.
class InterfaceLanguage {
public:
    explicit InterfaceLanguage(const QString& code)
        : previousFont_(QApplication::font()), previousLocale_(StrTable::LanguageLocale())
    {
        overridePreferredLanguages(QStringList{tagForCode(code)});
        catalogue_ = std::make_unique<ovre_test::InstalledCatalogue>(code);
        QApplication::setFont(interfaceFont(code));
        loadInterfaceTexts(code);
    }
    ~InterfaceLanguage()
    {
        catalogue_.reset();
        overridePreferredLanguages(QStringList());
        QApplication::setFont(previousFont_);
        StrTable::SetLanguageLocale(previousLocale_);
    }
    InterfaceLanguage(const InterfaceLanguage&) = delete;
    InterfaceLanguage& operator=(const InterfaceLanguage&) = delete;

    bool catalogueLoaded() const { return catalogue_->loaded(); }

private:
    QFont previousFont_;
    QLocale previousLocale_;
    std::unique_ptr<ovre_test::InstalledCatalogue> catalogue_;
};

using ovre_test::chooseInFileDialog;
using ovre_test::visibleChild;
using ovre_test::visibleTopLevel;
using ovre_test::whenShown;

}  // namespace shell_test
