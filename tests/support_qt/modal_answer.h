#pragma once
// Answers for modal windows (dialogs, sheets, wizards, popup menus), which run
// event loops of their own and must be answered from inside them. An answer
// is made before the action that opens its window and waits for the window's
// Show event, not for a timer; it answers every window its finder gives while
// it lives. Everything it made goes with it, whether a window came or not, so
// a window that comes late (a slow machine) meets no answer left behind.
//
// A window the finder still gives a while after it first gave it (an answer
// that does not close it, or one that never saw it) fails the test, named,
// and is closed, which ends the loop it runs: the test goes on instead of
// hanging until its time limit.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QEvent>
#include <QFileDialog>
#include <QLineEdit>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>

namespace ovre_test {

// "AboutWindow \"Varnel\"": the window's class and its title (its window's
// title for a sheet inside one), to name it in a failure.
inline std::string describeWindow(const QWidget* window)
{
    QString title = window->windowTitle();
    if (title.isEmpty() && window->window() != window) {
        title = window->window()->windowTitle();
    }
    std::string name = window->metaObject()->className();
    if (!window->objectName().isEmpty()) {
        name += " " + window->objectName().toStdString();
    }
    return name + " \"" + title.toStdString() + "\"";
}

// Ends the modal run of `window` as its own buttons would: a dialog rejected,
// a sheet done, anything else (a popup menu) closed.
inline void endModalRun(QWidget* window)
{
    QPointer<QWidget> guard(window);
    if (auto* dialog = qobject_cast<QDialog*>(window)) {
        dialog->done(QDialog::Rejected);
    } else if (window->metaObject()->indexOfSlot("done(int)") >= 0) {
        QMetaObject::invokeMethod(window, "done", Qt::DirectConnection, Q_ARG(int, 0));
    }
    if (guard != nullptr && guard->isVisible()) {
        guard->close();
    }
    if (guard != nullptr && guard->isVisible()) {
        guard->hide();
    }
}

class ModalAnswer : public QObject {
public:
    // How long a window may stay up once the finder gave it: far more than an
    // answer takes on a slow, loaded machine under the sanitizers, far less
    // than a test's time limit.
    static constexpr int kBoundMs = 30000;

    ModalAnswer(std::function<QWidget*()> find, std::function<void(QWidget*)> answer, int boundMs = kBoundMs)
        : find_(std::move(find)), answer_(std::move(answer)), boundMs_(boundMs)
    {
        // A window that did not take its answer (a file dialog still reading
        // its folder) is answered again once it has handled its own events.
        check_.setSingleShot(true);
        QObject::connect(&check_, &QTimer::timeout, this, [this] { answerShown(); });
        // Looked at on a clock too: a window whose Show came while a check was
        // still pending, or that no answer closes, is not left alone.
        QObject::connect(&watch_, &QTimer::timeout, this, [this] { watch(); });
        watch_.start(kWatchMs);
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
    // The window the finder gives, with the time since it first gave it.
    QWidget* shownNow()
    {
        QWidget* shown = find_();
        if (shown != up_) {
            up_ = shown;
            upFor_.start();
        }
        return shown;
    }

    void answerShown()
    {
        // One answer at a time: one that waits runs events, and with them
        // this check again.
        if (answering_) {
            return;
        }
        QWidget* shown = shownNow();
        if (shown == nullptr) {
            return;
        }
        answering_ = true;
        answer_(shown);
        answering_ = false;
        if (shownNow() == shown) {
            check_.start(kRetryMs);
        }
    }

    void watch()
    {
        QWidget* shown = shownNow();
        if (shown == nullptr) {
            return;
        }
        if (upFor_.elapsed() < boundMs_) {
            if (!answering_ && !check_.isActive()) {
                check_.start(0);
            }
            return;
        }
        ADD_FAILURE() << "no answer closed the " << describeWindow(shown) << " within " << boundMs_ / 1000
                      << " s: closed now";
        up_ = nullptr;
        endModalRun(shown);
    }

    static constexpr int kRetryMs = 20;
    static constexpr int kWatchMs = 250;
    std::function<QWidget*()> find_;
    std::function<void(QWidget*)> answer_;
    int boundMs_;
    QTimer check_;
    QTimer watch_;
    QPointer<QWidget> up_;
    QElapsedTimer upFor_;
    bool answering_ = false;
};

// Hands every window of type W that `find` gives to `answer` while the
// returned object lives; one still given `boundMs` after it first was fails
// the test and is closed.
template <typename W>
std::unique_ptr<ModalAnswer> whenShown(std::function<W*()> find, std::function<void(W*)> answer,
                                       int boundMs = ModalAnswer::kBoundMs)
{
    return std::make_unique<ModalAnswer>([find]() -> QWidget* { return find(); },
                                         [answer](QWidget* shown) { answer(static_cast<W*>(shown)); }, boundMs);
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
