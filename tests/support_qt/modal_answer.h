#pragma once
// Answers for modal windows (dialogs, sheets, wizards, popup menus), which run
// event loops of their own and must be answered from inside them. An answer
// is made before the action that opens its window and waits for the window's
// Show event, not for a timer; it answers every window its finder gives while
// it lives. Everything it made goes with it, whether a window came or not, so
// a window that comes late (a slow machine) meets no answer left behind.

#include <QApplication>
#include <QEvent>
#include <QFileDialog>
#include <QLineEdit>
#include <QObject>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

namespace ovre_test {

class ModalAnswer : public QObject {
public:
    ModalAnswer(std::function<QWidget*()> find, std::function<void(QWidget*)> answer)
        : find_(std::move(find)), answer_(std::move(answer))
    {
        // A window that did not take its answer (a file dialog still reading
        // its folder) is answered again once it has handled its own events.
        check_.setSingleShot(true);
        QObject::connect(&check_, &QTimer::timeout, this, [this] { answerShown(); });
        QApplication::instance()->installEventFilter(this);
        check_.start(0);  // the window may be up already
    }
    ~ModalAnswer() override { QApplication::instance()->removeEventFilter(this); }
    ModalAnswer(const ModalAnswer&) = delete;
    ModalAnswer& operator=(const ModalAnswer&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Answered from the loop the window runs, once its show is complete.
        if (event->type() == QEvent::Show && watched->isWidgetType() && !check_.isActive()) {
            check_.start(0);
        }
        return false;
    }

private:
    void answerShown()
    {
        QWidget* shown = find_();
        if (shown == nullptr) {
            return;
        }
        answer_(shown);
        if (find_() == shown) {
            check_.start(kRetryMs);
        }
    }

    static constexpr int kRetryMs = 20;
    std::function<QWidget*()> find_;
    std::function<void(QWidget*)> answer_;
    QTimer check_;
};

// Hands every window of type W that `find` gives to `answer` while the
// returned object lives.
template <typename W>
std::unique_ptr<ModalAnswer> whenShown(std::function<W*()> find, std::function<void(W*)> answer)
{
    return std::make_unique<ModalAnswer>([find]() -> QWidget* { return find(); },
                                         [answer](QWidget* shown) { answer(static_cast<W*>(shown)); });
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

// Types `path` into the file dialog's name field, as a user would, and
// accepts it. The whole path typed: a name chosen with selectFile() can be
// read against the folder the dialog had before its model caught up.
inline void chooseInFileDialog(QFileDialog* dialog, const QString& path)
{
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (name != nullptr) {
        name->setText(path);
    } else {
        dialog->selectFile(path);
    }
    static_cast<QDialog*>(dialog)->accept();  // QFileDialog keeps its override protected
}

}  // namespace ovre_test
