/*
 * Keeps a combo box holding exactly one item, either the placeholder with a null date or the
 * chosen date, while its pop-up is a month calendar. The calendar's date signal calls dateSelect,
 * which replaces the item, turns the calendar to that month and closes the pop-up; clearDate puts
 * the placeholder back and turns the calendar to the current month.
 */
#include "desktop/widgets/date_selector.h"

#include "desktop/widgets/calendar_view.h"
#include "desktop/widgets/current_day.h"
#include "desktop/widgets/kit/event_filters.h"
#include "desktop/widgets/logical_size.h"

OvreDateSelector::OvreDateSelector(const QString& placeholder, QWidget* parent)
    : QComboBox(parent), calendarView(new OvreCalanderView), placeholderText(placeholder)
{
    setView(calendarView);
    // The pop-up must not close on a release that lands beside the calendar's
    // own widgets; the calendar still gets its clicks.
    auto* releaseFilter = new MouseReleaseFilter(this);
    calendarView->installEventFilter(releaseFilter);
    calendarView->viewport()->installEventFilter(releaseFilter);
    showPlaceholder();
    connect(calendarView, SIGNAL(sigDateSelect(QDate)), this, SLOT(dateSelect(QDate)));
    calendarView->setFixedSize(logicalPx(240), logicalPx(260));
    setStyleSheet(scaledStyle(15));
    setFixedHeight(logicalPx(32));
}

void OvreDateSelector::showPlaceholder()
{
    // The null QDate stored as item data is what date() reads back as "nothing chosen".
    addItem(placeholderText, QDate());
    setCurrentIndex(0);
}

void OvreDateSelector::dateSelect(const QDate& date)
{
    // Emptying the list first keeps the box at one item whichever branch follows.
    clear();
    if (!date.isValid()) {
        showPlaceholder();
        return;
    }
    addItem(date.toString("yyyy-MM-dd"), date);
    setCurrentIndex(0);
    calendarView->setCurrentPage(date.year(), date.month());
    update();
    hidePopup();
}

void OvreDateSelector::clearDate()
{
    clear();
    showPlaceholder();
    const QDate today = currentDay();
    calendarView->setCurrentPage(today.year(), today.month());
}
