/*
 * A drop-down calendar button. Its menu holds an OvreCalanderView through a QWidgetAction. A
 * clicked day goes out on the bus as sigUpdateDate, and the bus answers with sigDateSelectValid: a
 * valid answer turns the calendar to that month, closes the menu and restores the resting icons.
 * The bus also sends the days to mark for a month (sigSetCalendarPage) and the current version,
 * whose date is passed back through the bus so the view selects it.
 */
#include "desktop/widgets/calendar_button.h"

#include <QCalendarWidget>
#include <QMenu>
#include <QTextCharFormat>
#include <QWidgetAction>

#include "desktop/shell/core/global_connector.h"
#include "desktop/widgets/calendar_view.h"
#include "desktop/widgets/logical_size.h"

namespace {
constexpr int kRestImage = 11;
constexpr int kHoverImage = 12;
constexpr int kPressedImage = 13;
}  // namespace

// The initialisers rely on the members' declaration order (menu, action, view): the action and the
// view take the menu as parent, so deleting the menu also deletes both.
CalendarBtn::CalendarBtn(int imageId)
    : OvreIconButton(imageId),
      calendarMenu(new QMenu),
      calendarAction(new QWidgetAction(calendarMenu)),
      calendarView(new OvreCalanderView(calendarMenu))
{
    calendarAction->setDefaultWidget(calendarView);
    calendarMenu->addAction(calendarAction);
    setMenu(calendarMenu);
    calendarView->setFixedSize(logicalPx(240), logicalPx(260));
    setStyleSheet(scaledStyle(11));
    setHoverIcon(kHoverImage);
    setPressIcon(kPressedImage);

    GlobalConnector* bus = GlobalConnector::getInstance();
    connect(calendarView, SIGNAL(sigDateSelect(QDate)), this, SLOT(slotDateSelect(QDate)));
    connect(calendarView, SIGNAL(sigPageChanged(int, int)), bus, SIGNAL(sigCalendarPageChange(int, int)));
    connect(this, SIGNAL(sigUpdateDate(QDate)), bus, SIGNAL(sigUpdateDate(QDate)));
    connect(this, SIGNAL(sigSetSelectedDate(QDate)), bus, SIGNAL(sigSetSelectedDate(QDate)));
    connect(bus, SIGNAL(sigSetSelectedDate(QDate)), calendarView, SIGNAL(sigSetSelectedDate(QDate)));
    connect(bus, SIGNAL(sigDateSelectValid(QDate, bool)), this, SLOT(slotDateSelectValid(QDate, bool)));
    connect(bus, SIGNAL(sigSetCalendarPage(QList<QDate>, QDate)), this,
            SLOT(slotEnableCalendarDay(QList<QDate>, QDate)));
    connect(bus, SIGNAL(sigVersionChanged(DataEntry)), this, SLOT(slotVersionChanged(DataEntry)));
    connect(calendarMenu, SIGNAL(aboutToHide()), this, SLOT(slotMenuClose()));
}

// The menu has no parent: it is ours to free.
CalendarBtn::~CalendarBtn()
{
    delete calendarMenu;
}

void CalendarBtn::showRestingIcons()
{
    setAllIcon(kRestImage);
    setHoverIcon(kHoverImage);
}

void CalendarBtn::slotDateSelect(QDate date)
{
    emit sigUpdateDate(date);
}

void CalendarBtn::slotDateSelectValid(QDate date, bool valid)
{
    // No version that day: the calendar stays open for another choice.
    if (!valid) {
        return;
    }
    calendarView->setCurrentPage(date.year(), date.month());
    calendarMenu->hide();
    showRestingIcons();
}

// Every day of `month` is first reset to black, starting from the format of one fixed date. Then
// each listed day is painted red, and the page turns to the first listed day's month. For example,
// February 2024 resets days 1 to 29. An empty list leaves the whole month black and the page where
// it was.
void CalendarBtn::slotEnableCalendarDay(QList<QDate> days, QDate month)
{
    QCalendarWidget* calendar = calendarView->calendarWidget();
    QTextCharFormat plain = calendar->dateTextFormat(QDate(2000, 1, 1));
    plain.setForeground(QBrush(Qt::black));
    const int dayCount = month.daysInMonth();
    for (int day = 1; day <= dayCount; ++day) {
        calendar->setDateTextFormat(QDate(month.year(), month.month(), day), plain);
    }
    if (days.isEmpty()) {
        return;
    }
    QTextCharFormat marked = calendar->weekdayTextFormat(Qt::Saturday);
    marked.setForeground(QBrush(Qt::red));
    for (const QDate& day : days) {
        calendar->setDateTextFormat(day, marked);
    }
    calendarView->setCurrentPage(days.first().year(), days.first().month());
}

void CalendarBtn::slotVersionChanged(DataEntry entry)
{
    emit sigSetSelectedDate(entry.versionTime.date());
}

void CalendarBtn::slotMenuClose()
{
    showRestingIcons();
}

// The pressed image stays on every state while the menu is open; slotMenuClose or a valid date
// brings the resting icons back.
void CalendarBtn::mousePressEvent(QMouseEvent* event)
{
    setAllIcon(kPressedImage);
    OvreIconButton::mousePressEvent(event);
}
