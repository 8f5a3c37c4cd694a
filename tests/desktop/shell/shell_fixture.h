#pragma once
// Pieces the shell's tests share: the interface language chosen through the
// desktop preference the program reads, the catalogue installed as start-up
// installs it, and answers for modal windows and sheets, which run loops of
// their own and must be answered from inside them.

#include <QApplication>
#include <QFileDialog>
#include <QFont>
#include <QLineEdit>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>

#include "desktop/shell/core/interface_language.h"
#include "desktop/shell/startup.h"
#include "desktop/widgets/kit/strtable.h"
#include "support_qt/catalogue.h"

namespace shell_test {

// A desktop language tag for each catalogue code.
inline QString tagForCode(const QString& code)
{
    static const std::map<QString, QString> tags = {
        {"chs", "zh-Hans"}, {"cht", "zh-Hant"}, {"csy", "cs"}, {"dan", "da"}, {"deu", "de"},   {"enu", "en"},
        {"esn", "es"},      {"fra", "fr"},      {"hun", "hu"}, {"ita", "it"}, {"jpn", "ja"},   {"krn", "ko"},
        {"nld", "nl"},      {"nor", "nb"},      {"plk", "pl"}, {"ptb", "pt-BR"}, {"ptg", "pt-PT"}, {"rus", "ru"},
        {"sve", "sv"},      {"tha", "th"},      {"trk", "tr"},
    };
    const auto it = tags.find(code);
    return it == tags.end() ? QString() : it->second;
}

// The user's preferred language for the life of the object, standing in for
// the locale environment (read once per process); its catalogue installed and
// its font set as start-up does.
class InterfaceLanguage {
public:
    explicit InterfaceLanguage(const QString& code)
        : previousFont_(QApplication::font())
    {
        overridePreferredLanguages(QStringList{tagForCode(code)});
        catalogue_ = std::make_unique<ovre_test::InstalledCatalogue>(code);
        QApplication::setFont(interfaceFont(code));
        StrTable::InitStrTable();
    }
    ~InterfaceLanguage()
    {
        catalogue_.reset();
        overridePreferredLanguages(QStringList());
        QApplication::setFont(previousFont_);
    }
    InterfaceLanguage(const InterfaceLanguage&) = delete;
    InterfaceLanguage& operator=(const InterfaceLanguage&) = delete;

    bool catalogueLoaded() const { return catalogue_->loaded(); }

private:
    QFont previousFont_;
    std::unique_ptr<ovre_test::InstalledCatalogue> catalogue_;
};

// Polls from inside whatever loop runs and hands every widget `find` gives to
// `answer`, until the returned object goes. A window that is still there on
// the next tick did not take the answer (a dialog still loading its folder)
// and gets it again.
template <typename W>
std::unique_ptr<QTimer> whenShown(std::function<W*()> find, std::function<void(W*)> answer, int periodMs = 20)
{
    auto timer = std::make_unique<QTimer>();
    timer->setInterval(periodMs);
    QObject::connect(timer.get(), &QTimer::timeout, [find, answer]() {
        if (W* widget = find()) {
            answer(widget);
        }
    });
    timer->start();
    return timer;
}

// Types `path` into the file dialog's name field, as a user would, and
// accepts it.
inline void chooseInFileDialog(QFileDialog* dialog, const QString& path)
{
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (name != nullptr) {
        name->setText(path);
    } else {
        dialog->selectFile(path);
    }
    static_cast<QDialog*>(dialog)->accept();
}

// The visible top-level window of type W, if there is one.
template <typename W>
W* visibleTopLevel()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* typed = qobject_cast<W*>(widget); typed != nullptr && typed->isVisible()) {
            return typed;
        }
    }
    return nullptr;
}

// The visible child of type W under `parent`, if there is one.
template <typename W>
W* visibleChild(QWidget* parent)
{
    for (W* child : parent->findChildren<W*>()) {
        if (child->isVisible()) {
            return child;
        }
    }
    return nullptr;
}

}  // namespace shell_test
