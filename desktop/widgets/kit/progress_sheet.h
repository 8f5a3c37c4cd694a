#pragma once
// The progress of a copy on a sheet: one line of text, a bar with its
// percentage and a Cancel button. It closes itself at 100 percent.

#include <QString>

#include "desktop/widgets/kit/ovre_sheet.h"
#include "desktop/widgets/kit/sheet_loop.h"

class QHBoxLayout;
class QProgressBar;
class QVBoxLayout;
class MessageLabel;
class OvreButton;

class ProgressSheet : public OvreSheet {
    Q_OBJECT

public:
    explicit ProgressSheet(QWidget* parent);

    // The line above the bar, plain text: elided at its end to the label's
    // width and shown as itself, markup characters included.
    void setText(const QString& text);
    // Shows the sheet and waits; -1 at once when it already waits. Every way
    // out of a run returns 0.
    int exec();

signals:
    void sigCancel();
    void finished(int ret);

public slots:
    void slotCancel();
    void done(int ret);
    void quit();
    void updateValue(int value);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QHBoxLayout* barRow_;
    QVBoxLayout* layout_ = nullptr;
    MessageLabel* textLabel_;
    MessageLabel* percentLabel_;
    QProgressBar* progressBar_;
    OvreButton* cancelButton_;
    SheetLoop loop_;
};
