#include "desktop/widgets/kit/sheet_loop.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QHideEvent>
#include <QWidget>

#include "desktop/widgets/kit/close_button_hook.h"

SheetLoop::SheetLoop(QWidget* sheet) : sheet_(sheet) {}

SheetLoop::~SheetLoop()
{
    if (loop_ == nullptr) {
        return;
    }
    // The loop is the sheet's child and would die with it while still running.
    loop_->setParent(nullptr);
    endLoop(0);
    SHAPISetCloseButtonOfWindowEnable(sheet_, true, &reserved_);
}

int SheetLoop::exec()
{
    sheet_->show();
    SHAPISetCloseButtonOfWindowEnable(sheet_, false, &reserved_);
    QWidget* window = sheet_->window();
    if (filtered_ != nullptr && filtered_ != window) {
        filtered_->removeEventFilter(sheet_);
    }
    window->installEventFilter(sheet_);
    filtered_ = window;
    sheet_->setFocus(Qt::TabFocusReason);
    if (loop_ != nullptr) {
        return -1;
    }
    // Nothing of the sheet is touched once the loop is over: the sheet may be
    // gone by then.
    QEventLoop* loop = new QEventLoop(sheet_);
    loop_ = loop;
    return loop->exec();
}

void SheetLoop::finish(int ret)
{
    if (loop_ != nullptr) {
        QCoreApplication::removePostedEvents(sheet_, 0);
        endLoop(ret);
    }
    if (filtered_ != nullptr) {
        filtered_->removeEventFilter(sheet_);
        filtered_ = nullptr;
    }
    sheet_->hide();
}

void SheetLoop::hidden(const QHideEvent* event)
{
    // A minimised window hides its children spontaneously; the sheet is still
    // up and its run goes on.
    if (event->spontaneous()) {
        return;
    }
    if (loop_ != nullptr) {
        endLoop(0);
    }
    SHAPISetCloseButtonOfWindowEnable(sheet_, true, &reserved_);
}

void SheetLoop::endLoop(int ret)
{
    loop_->exit(ret);
    loop_->deleteLater();
    loop_ = nullptr;
}
