#pragma once
// The modal run shared by the message and progress sheets: a local event loop,
// the window's close button switched off and the sheet filtering its window's
// events while the loop runs.

#include <QPointer>

class QEventLoop;
class QHideEvent;
class QWidget;

class SheetLoop {
public:
    explicit SheetLoop(QWidget* sheet);
    // A sheet deleted while its loop runs: the loop ends with 0 and goes later,
    // so the exec waiting on it returns instead of running a freed loop.
    ~SheetLoop();

    SheetLoop(const SheetLoop&) = delete;
    SheetLoop& operator=(const SheetLoop&) = delete;

    // Shows the sheet, switches the close button off, filters the window and
    // takes the focus; then runs a new loop and returns its code, or -1 at once
    // when a loop already runs.
    int exec();
    // Ends a running loop with `ret` (posted events of the sheet dropped), then
    // stops filtering the window and hides the sheet.
    void finish(int ret);
    // The sheet was hidden: a running loop ends with 0; the close button comes
    // back. The window stays filtered until `finish`.
    void hidden(const QHideEvent* event);

    bool running() const { return loop_ != nullptr; }

private:
    void endLoop(int ret);

    QWidget* sheet_;
    QEventLoop* loop_ = nullptr;
    void* reserved_ = nullptr;
    QPointer<QWidget> filtered_;  // the window the sheet filters
};
