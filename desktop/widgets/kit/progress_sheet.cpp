/*
 * Shows a copy's progress on a sheet and runs it modally through a SheetLoop. exec waits in the
 * loop while updateValue moves the bar and the percentage label. Reaching 100, the Cancel button
 * and quit all lead to done, which ends the loop, hides the sheet and resets bar and label for the
 * next run. While the loop runs, the sheet filters its window's events and swallows close requests
 * and key presses. Hiding the sheet by any other means also ends a running loop through hideEvent.
 */
#include "desktop/widgets/kit/progress_sheet.h"

#include <QFont>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QProgressBar>
#include <QVBoxLayout>

#include "desktop/widgets/kit/dpi_info.h"
#include "desktop/widgets/kit/message_label.h"
#include "desktop/widgets/kit/ovre_button.h"
#include "desktop/widgets/kit/strtable.h"

namespace {

constexpr int kSecondaryButton = 1;
constexpr int kProgressBarStyle = 65;
// The bar's end value: the percentage label is clamped to it, and reaching it ends the run.
constexpr int kComplete = 100;

// Multiplies by the factor DPIinfo reports and truncates: 16 at a factor of 1.3 gives 20.8, so 20.
int scaled(double length)
{
    return static_cast<int>(length * DPIinfo::getInstance()->getDPI());
}

QString percentText(int value)
{
    return QStringLiteral("%1%").arg(value);
}

}  // namespace

// The loop is handed this sheet, so its show, hide and event filter all act on this widget.
ProgressSheet::ProgressSheet(QWidget* parent)
    : OvreSheet(nullptr),
      barRow_(new QHBoxLayout),
      textLabel_(new MessageLabel),
      percentLabel_(new MessageLabel),
      progressBar_(new QProgressBar),
      cancelButton_(new OvreButton(StrTable::LoadStr(kStrCancel), kSecondaryButton)),
      loop_(this)
{
    setParent(parent);
    const DPIinfo* info = DPIinfo::getInstance();
    progressBar_->setTextVisible(false);
    layout_ = new QVBoxLayout(this);

    percentLabel_->setText(percentText(0));
    progressBar_->setFixedSize(scaled(250), scaled(16));
    progressBar_->setStyleSheet(info->getScaledStyleSheet(info->getOrigStyleSheet(kProgressBarStyle, 0)));

    barRow_->addWidget(progressBar_);
    barRow_->addSpacing(scaled(12));
    barRow_->addWidget(percentLabel_);
    auto* buttonRow = new QHBoxLayout;
    buttonRow->addStretch();
    buttonRow->addWidget(cancelButton_);

    textLabel_->setFont(QFont(QStringLiteral("verdana"), 12));
    // Without wrapping, a long line stays on one line, and setText shortens it with an ellipsis
    // instead.
    textLabel_->setWordWrap(false);
    textLabel_->setAlignment(Qt::AlignTop);
    textLabel_->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Maximum);
    // The label reads rich text, which is why setText escapes its input before setting it.
    textLabel_->setTextFormat(Qt::RichText);

    layout_->addWidget(textLabel_);
    layout_->addSpacing(scaled(12));
    layout_->addLayout(barRow_);
    layout_->addSpacing(scaled(12));
    layout_->addLayout(buttonRow);

    connect(cancelButton_, &OvreButton::clicked, this, &ProgressSheet::slotCancel);

    setStyleSheet(info->getScaledStyleSheet(QStringLiteral(
        "QWidget { background-color: transparent; vertical-align: middle;  font-size: 12px; color: #505a64;}")));
    setFixedSize(scaled(370), scaled(170));
    updateGeometry();
    adjustSize();
}

void ProgressSheet::setText(const QString& text)
{
    // The label's width is only known once the sheet is laid out, and the text
    // is measured in the font the sheet's style gives it.
    ensurePolished();
    textLabel_->ensurePolished();
    layout_->activate();
    // Measured in the label's own pixels: a wider cut would push the ellipsis
    // past the label's edge, where it is clipped away.
    const QString elided = textLabel_->fontMetrics().elidedText(text, Qt::ElideRight, textLabel_->width());
    // Escaped because the label reads rich text; a name holding "<b>" would otherwise turn the
    // rest bold.
    textLabel_->setText(sheetParagraph(elided.toHtmlEscaped()));
}

int ProgressSheet::exec()
{
    return loop_.exec();
}

void ProgressSheet::updateValue(int value)
{
    // Only the label is clamped: 120 shows "100%" while the bar is given 120. Both are reset by
    // done right after.
    percentLabel_->setText(percentText(qMin(value, kComplete)));
    progressBar_->setValue(value);
    if (value >= kComplete) {
        // Ends the run once the copy is complete, so the caller never has to close the sheet at
        // 100.
        done(0);
    }
}

void ProgressSheet::slotCancel()
{
    emit sigCancel();
    // The signal goes out before the run ends, so receivers get it while exec is still waiting.
    done(0);
}

void ProgressSheet::done(int ret)
{
    // finish hides the sheet. The resulting non-spontaneous hideEvent reaches SheetLoop::hidden
    // after the loop has been cleared, so it only switches the close button back on.
    loop_.finish(ret);
    // Reset here so the next exec starts from 0% even when this run stopped partway.
    percentLabel_->setText(percentText(0));
    progressBar_->reset();
    emit finished(ret);
}

void ProgressSheet::quit()
{
    done(0);
}

bool ProgressSheet::eventFilter(QObject* watched, QEvent* event)
{
    // The filter sits on the sheet's window while a run lasts; swallowing its close event keeps
    // the window open until the run ends.
    if (event->type() == QEvent::Close) {
        event->ignore();
        return true;
    }
    // No key cancels a copy; only the Cancel button does.
    if (event->type() == QEvent::KeyPress && watched == window()) {
        return true;
    }
    return OvreSheet::eventFilter(watched, event);
}

void ProgressSheet::hideEvent(QHideEvent* event)
{
    // A hide from outside the sheet ends a running loop with 0, so exec does not keep waiting on a
    // sheet nobody sees.
    loop_.hidden(event);
    OvreSheet::hideEvent(event);
}
