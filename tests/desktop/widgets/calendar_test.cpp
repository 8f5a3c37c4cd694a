// The calendar button, its view and the date selector, driven through the bus
// as the controller answers and through the calendar's own signals.
#include <QCalendarWidget>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>
#include <QTextCharFormat>
#include <QToolButton>

#include <gtest/gtest.h>

#include "desktop/shell/core/global_connector.h"
#include "desktop/widgets/calendar_button.h"
#include "desktop/widgets/calendar_view.h"
#include "desktop/widgets/current_day.h"
#include "desktop/widgets/date_selector.h"
#include "desktop/widgets/kit/strtable.h"
#include "../../support_qt/screenshot.h"

namespace {

// The texts the widgets show come from the string table.
[[maybe_unused]] const bool kTextsLoaded = (StrTable::InitStrTable(), true);

GlobalConnector* bus()
{
    return GlobalConnector::getInstance();
}

QColor colourOf(QCalendarWidget* calendar, const QDate& day)
{
    return calendar->dateTextFormat(day).foreground().color();
}

// A user's click on a day: the calendar reports it as its clicked signal.
void clickDay(QCalendarWidget* calendar, const QDate& day)
{
    // The selection is set first so that it matches the reported day, as it would after a real
    // click. The signal is then emitted through the meta-object by name, so no mouse position
    // within the day grid is needed.
    calendar->setSelectedDate(day);
    QMetaObject::invokeMethod(calendar, "clicked", Q_ARG(QDate, day));
}

// Pins the day the widgets take as today for the lifetime of the object. The destructor passes a
// null date to undo the pin. It is built before any widget whose first page depends on today.
struct FixedToday {
    explicit FixedToday(const QDate& day) { setCurrentDayForTests(day); }
    ~FixedToday() { setCurrentDayForTests(QDate()); }
};

// Three days of March are marked, and every other day of the month must keep a black foreground.
// The page must turn to March 2024.
TEST(CalendarBtn, MarksVersionDaysRedAndOthersBlack)
{
    CalendarBtn button(11);
    QCalendarWidget* calendar = button.view()->calendarWidget();
    const QList<QDate> days = {QDate(2024, 3, 2), QDate(2024, 3, 10), QDate(2024, 3, 31)};
    // The answer carries the days to mark and a day of the page they belong to.
    emit bus()->sigSetCalendarPage(days, QDate(2024, 3, 1));
    for (int day = 1; day <= 31; ++day) {
        const QDate date(2024, 3, day);
        EXPECT_EQ(colourOf(calendar, date), days.contains(date) ? QColor(Qt::red) : QColor(Qt::black)) << day;
    }
    EXPECT_EQ(calendar->yearShown(), 2024);
    EXPECT_EQ(calendar->monthShown(), 3);
    calendar->setSelectedDate(QDate(2024, 3, 10));
    button.view()->resize(button.view()->size());
    EXPECT_TRUE(ovre_test::saveScreenshot(button.view(), "calendar_marked_days"));

    // A month without versions turns every day black and leaves the page where it is.
    emit bus()->sigSetCalendarPage({QDate(2024, 2, 5)}, QDate(2024, 2, 1));
    // The view is moved back to March after the February marking. This way the empty February
    // answer below can show that it does not turn the page.
    calendar->setCurrentPage(2024, 3);
    emit bus()->sigSetCalendarPage({}, QDate(2024, 2, 1));
    EXPECT_EQ(colourOf(calendar, QDate(2024, 2, 5)), QColor(Qt::black));
    EXPECT_EQ(calendar->monthShown(), 3);
    // Marks of the other month stay.
    EXPECT_EQ(colourOf(calendar, QDate(2024, 3, 10)), QColor(Qt::red));
}

// The menu is opened first so that its visibility after each answer means something. An answer
// marked invalid leaves the menu open. A valid one closes it and leaves the answered day selected,
// with its month shown.
TEST(CalendarBtn, ClickedDayAsksTheControllerAndClosesOnlyWhenValid)
{
    CalendarBtn button(11);
    QCalendarWidget* calendar = button.view()->calendarWidget();
    // Each click on a day is turned into a request on the bus rather than being acted on directly.
    QSignalSpy asks(bus(), SIGNAL(sigUpdateDate(QDate)));
    button.show();
    button.menu()->popup(button.mapToGlobal(QPoint(0, 0)));
    ASSERT_TRUE(button.menu()->isVisible());

    clickDay(calendar, QDate(2024, 3, 11));
    ASSERT_EQ(asks.count(), 1);
    EXPECT_EQ(asks.last().at(0).toDate(), QDate(2024, 3, 11));
    emit bus()->sigDateSelectValid(QDate(2024, 3, 11), false);
    EXPECT_TRUE(button.menu()->isVisible());

    clickDay(calendar, QDate(2024, 4, 2));
    ASSERT_EQ(asks.count(), 2);
    emit bus()->sigDateSelectValid(QDate(2024, 4, 2), true);
    EXPECT_FALSE(button.menu()->isVisible());
    EXPECT_EQ(calendar->monthShown(), 4);
    EXPECT_EQ(calendar->selectedDate(), QDate(2024, 4, 2));
}

// Only the date part of the version time is used: 23:01 on 14 July 2021 selects 14 July. The turn
// to July is then reported on the bus as the year and month.
TEST(CalendarBtn, VersionAnswerSelectsItsDayAndTurnsThePage)
{
    CalendarBtn button(11);
    QCalendarWidget* calendar = button.view()->calendarWidget();
    QSignalSpy pages(bus(), SIGNAL(sigCalendarPageChange(int, int)));
    DataEntry entry;
    entry.versionTime = QDateTime(QDate(2021, 7, 14), QTime(23, 1, 0));
    emit bus()->sigVersionChanged(entry);
    EXPECT_EQ(calendar->selectedDate(), QDate(2021, 7, 14));
    EXPECT_EQ(calendar->monthShown(), 7);
    // The turn may be reported more than once, so only the last report is checked.
    ASSERT_GE(pages.count(), 1);
    EXPECT_EQ(pages.last().at(0).toInt(), 2021);
    EXPECT_EQ(pages.last().at(1).toInt(), 7);
}

// Reads row 0 of the child table named "weekdayHeader". A missing table gives an empty list, so
// the comparison fails rather than dereferencing null.
QStringList weekdayHeaderOf(OvreCalanderView& view)
{
    auto* header = view.findChild<QTableWidget*>("weekdayHeader");
    QStringList letters;
    for (int column = 0; header != nullptr && column < header->columnCount(); ++column) {
        letters << header->item(0, column)->text();
    }
    return letters;
}

TEST(OvreCalanderView, WeekdayHeaderStartsOnTheLocalesFirstDay)
{
    const struct {
        QLocale locale;
        QStringList letters;
    } cases[] = {
        {QLocale(QLocale::German, QLocale::Germany), {"M", "T", "W", "T", "F", "S", "S"}},
        {QLocale(QLocale::English, QLocale::UnitedStates), {"S", "M", "T", "W", "T", "F", "S"}},
    };
    // The default locale is saved here and restored below, so later tests see it unchanged. Each
    // view is built after its locale is set as default.
    const QLocale before;
    for (const auto& c : cases) {
        QLocale::setDefault(c.locale);
        OvreCalanderView view;
        EXPECT_EQ(weekdayHeaderOf(view), c.letters) << c.locale.name().toStdString();
    }
    QLocale::setDefault(before);
}

// Today is pinned to 15 January, so the month button first shows "January". Each action in the
// month menu carries its month number as data, and its text must be the first three letters of
// that month's English standalone name.
TEST(OvreCalanderView, MonthNamesFullOnTheButtonThreeLettersInTheMenu)
{
    FixedToday today(QDate(2024, 1, 15));
    OvreCalanderView view;
    // "qt_calendar_monthbutton" is the object name QCalendarWidget gives its month tool button.
    auto* monthButton = view.calendarWidget()->findChild<QToolButton*>("qt_calendar_monthbutton");
    ASSERT_NE(monthButton, nullptr);
    EXPECT_EQ(monthButton->text(), "January");  // today's month

    QSignalSpy pages(&view, SIGNAL(sigPageChanged(int, int)));
    view.setCurrentPage(2024, 9);
    EXPECT_EQ(monthButton->text(), "September");
    ASSERT_EQ(pages.count(), 1);
    EXPECT_EQ(pages.last().at(1).toInt(), 9);

    ASSERT_NE(monthButton->menu(), nullptr);
    for (QAction* action : monthButton->menu()->actions()) {
        const int month = action->data().toInt();
        EXPECT_EQ(action->text(), QLocale(QLocale::English).standaloneMonthName(month).left(3)) << month;
    }
}

// In every state the selector holds exactly one item: either the placeholder or the chosen date,
// written as yyyy-MM-dd.
TEST(OvreDateSelector, ShowsPlaceholderOrTheChosenDate)
{
    FixedToday today(QDate(2024, 3, 13));
    OvreDateSelector selector("From");
    ASSERT_EQ(selector.count(), 1);
    EXPECT_EQ(selector.currentText(), "From");
    EXPECT_TRUE(selector.date().isNull());

    selector.dateSelect(QDate(2023, 11, 5));
    ASSERT_EQ(selector.count(), 1);
    EXPECT_EQ(selector.currentText(), "2023-11-05");
    EXPECT_EQ(selector.date(), QDate(2023, 11, 5));
    EXPECT_EQ(selector.view()->calendarWidget()->monthShown(), 11);

    // A null date counts as no choice and brings the placeholder back.
    selector.dateSelect(QDate());
    ASSERT_EQ(selector.count(), 1);
    EXPECT_EQ(selector.currentText(), "From");
    EXPECT_TRUE(selector.date().isNull());

    selector.dateSelect(QDate(2023, 11, 5));
    // Clearing also turns the pop-up back to today's month, which is March because today is
    // pinned.
    selector.clearDate();
    ASSERT_EQ(selector.count(), 1);
    EXPECT_EQ(selector.currentText(), "From");
    EXPECT_TRUE(selector.date().isNull());
    EXPECT_EQ(selector.view()->calendarWidget()->monthShown(), 3);

    // A click on a day of the pop-up fills it.
    clickDay(selector.view()->calendarWidget(), QDate(2024, 2, 29));
    EXPECT_EQ(selector.currentText(), "2024-02-29");
}

// The pop-up starts on May 2020. The Today button must select 13 March 2024 and turn to March,
// without emitting sigDateSelect or changing the shown text.
TEST(OvreDateSelector, TodayButtonSelectsButDoesNotFill)
{
    FixedToday today(QDate(2024, 3, 13));
    OvreDateSelector selector("To");
    selector.view()->calendarWidget()->setCurrentPage(2020, 5);
    QSignalSpy chosen(selector.view(), SIGNAL(sigDateSelect(QDate)));
    auto* todayButton = selector.view()->findChild<QPushButton*>("todayButton");
    ASSERT_NE(todayButton, nullptr);
    todayButton->click();
    EXPECT_EQ(selector.view()->calendarWidget()->selectedDate(), QDate(2024, 3, 13));
    EXPECT_EQ(selector.view()->calendarWidget()->monthShown(), 3);
    EXPECT_EQ(chosen.count(), 0);
    EXPECT_EQ(selector.currentText(), "To");
}

}  // namespace
