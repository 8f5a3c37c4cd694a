/*
 * Stands in for the progress sheet: a start records the name and runs a local event loop until
 * close quits it; percentages and errors are recorded, and 100, an error or a cancel, which first
 * emits the bus's cancel signal, closes it.
 */
#include "copy_bus.h"

SheetStandIn::SheetStandIn(TestBus* bus) : bus_(bus)
{
    connect(bus, SIGNAL(sigStartCopy(QString)), this, SLOT(slotStart(QString)));
    connect(bus, SIGNAL(sigUpdateValue(int)), this, SLOT(slotValue(int)));
    connect(bus, SIGNAL(sigRaiseError(QString, int)), this, SLOT(slotError(QString, int)));
}

void SheetStandIn::slotStart(QString name)
{
    names << name;
    open_ = true;
    if (cancelAtOpen) {
        pressCancel();
        return;
    }
    loop_.exec();
}

void SheetStandIn::slotValue(int value)
{
    values.push_back(value);
    if (cancelAbove >= 0 && !cancelled && value > cancelAbove && value < 100) {
        pressCancel();
        return;
    }
    if (value >= 100) {
        close();
    }
}

void SheetStandIn::slotError(QString text, int code)
{
    errors << text;
    codes.push_back(code);
    close();
}

void SheetStandIn::pressCancel()
{
    // The sheet's Cancel: the bus's cancel signal, then the sheet closes.
    cancelled = true;
    emit bus_->sigProgressCancel();
    close();
}

void SheetStandIn::close()
{
    // Only the first close after a start counts, so a late error or 100 leaves closes at 1.
    if (!open_) {
        return;
    }
    open_ = false;
    ++closes;
    if (loop_.isRunning()) {
        loop_.quit();
    }
}
