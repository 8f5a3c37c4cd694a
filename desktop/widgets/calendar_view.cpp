/*
 * A month calendar built on QCalendarWidget. Qt's own weekday header is replaced by a one-row
 * table of translated initials, and the month button and menu get translated names. The navigation
 * arrows get scaled images, and a Today button is added below. The widgets inside the calendar are
 * found by their Qt object names, and each is changed only if it is found. The view forwards day
 * clicks and page turns as its own signals, and it takes the selected date through
 * sigSetSelectedDate.
 */
#include "desktop/widgets/calendar_view.h"

#include <QAction>
#include <QCalendarWidget>
#include <QHeaderView>
#include <QLocale>
#include <QMenu>
#include <QTableView>
#include <QTableWidget>
#include <QTextCharFormat>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

#include "desktop/widgets/current_day.h"
#include "desktop/widgets/kit/dpi_info.h"
#include "desktop/widgets/kit/event_filters.h"
#include "desktop/widgets/kit/ovre_button.h"
#include "desktop/widgets/kit/strtable.h"
#include "desktop/widgets/logical_size.h"

namespace {

constexpr StrEntry kMonthEntries[12] = {kStrJanuary,   kStrFebruary, kStrMarch,    kStrApril,
                                        kStrMay,       kStrJune,     kStrJuly,     kStrAugust,
                                        kStrSeptember, kStrOctober,  kStrNovember, kStrDecember};
constexpr StrEntry kWeekdayEntries[7] = {kStrMonday, kStrTuesday,  kStrWednesday, kStrThursday,
                                         kStrFriday, kStrSaturday, kStrSunday};
constexpr int kHeaderSection = 30;
constexpr int kMinimumSection = 12;

// Divides the scaled pixmap's size by its device pixel ratio, so the icon size is given in logical
// pixels and high-DPI screens do not draw it larger.
void setNavigationIcon(QToolButton* button, int imageId)
{
    if (button == nullptr) {
        return;
    }
    const QPixmap pixmap = DPIinfo::getInstance()->getScaledPixmap(imageId);
    const double ratio = pixmap.devicePixelRatio();
    button->setIcon(QIcon(pixmap));
    button->setIconSize(QSize(static_cast<int>(std::lround(pixmap.width() / ratio)),
                              static_cast<int>(std::lround(pixmap.height() / ratio))));
}

// The seven days share the table's width and its rows its height. Left to
// Qt, a section is at least as wide as the font's widest glyph, and a CJK
// font's widest glyph is so wide that Friday and Saturday fall off the pop-up.
void shareTheTable(QTableView* table)
{
    for (QHeaderView* header : {table->horizontalHeader(), table->verticalHeader()}) {
        header->setMinimumSectionSize(logicalPx(kMinimumSection));
        header->setSectionResizeMode(QHeaderView::Stretch);
    }
}

// The header's text of each day, Monday first: the first character of its
// name, unless every name starts with the same one (Thai "วัน…", Chinese
// "星期…"); then the language's own narrow names, as its calendars show them.
QStringList weekdayHeaderTexts()
{
    QStringList texts;
    for (StrEntry entry : kWeekdayEntries) {
        texts << StrTable::LoadStr(entry).left(1);
    }
    if (texts.count(texts.front()) < texts.size()) {
        return texts;
    }
    const QLocale language = StrTable::LanguageLocale();
    texts.clear();
    for (int day = Qt::Monday; day <= Qt::Sunday; ++day) {
        texts << language.standaloneDayName(day, QLocale::NarrowFormat);
    }
    return texts;
}

}  // namespace

OvreCalanderView::OvreCalanderView(QWidget* parent) : QAbstractItemView(parent), calendar(new QCalendarWidget(this))
{
    for (StrEntry entry : kMonthEntries) {
        monthNames << StrTable::LoadStr(entry);
    }
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(calendar);
    auto* todayButton = new OvreButton(StrTable::LoadStr(kStrToday), 1);
    todayButton->setObjectName("todayButton");
    todayButton->setFixedHeight(logicalPx(24));
    layout->addWidget(todayButton, 0, Qt::AlignHCenter);

    setSelectionMode(QAbstractItemView::NoSelection);
    // Both built-in headers are hidden; addWeekdayHeader puts a header of translated names in
    // place of the horizontal one.
    calendar->setHorizontalHeaderFormat(QCalendarWidget::NoHorizontalHeader);
    calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    dressWeekends();
    dressNavigationBar();
    dressMonthMenu();
    addWeekdayHeader();

    // Only a click chooses a date; the Today button just moves the selection, and selecting a date
    // through sigSetSelectedDate emits nothing back.
    connect(calendar, SIGNAL(clicked(QDate)), this, SIGNAL(sigDateSelect(QDate)));
    connect(todayButton, SIGNAL(clicked()), this, SLOT(selectToday()));
    connect(calendar, SIGNAL(currentPageChanged(int, int)), this, SLOT(pageChanged(int, int)));
    connect(this, SIGNAL(sigSetSelectedDate(QDate)), calendar, SLOT(setSelectedDate(QDate)));
}

// Qt paints weekends in its own colour by default. Setting them to black leaves red only for the
// days CalendarBtn marks as having versions.
void OvreCalanderView::dressWeekends()
{
    QTextCharFormat format = calendar->weekdayTextFormat(Qt::Saturday);
    format.setForeground(QBrush(Qt::black));
    calendar->setWeekdayTextFormat(Qt::Saturday, format);
    calendar->setWeekdayTextFormat(Qt::Sunday, format);
}

void OvreCalanderView::dressNavigationBar()
{
    setNavigationIcon(calendar->findChild<QToolButton*>("qt_calendar_prevmonth"), 4);
    setNavigationIcon(calendar->findChild<QToolButton*>("qt_calendar_nextmonth"), 0);
    if (QWidget* yearEdit = calendar->findChild<QWidget*>("qt_calendar_yearedit")) {
        yearEdit->setAttribute(Qt::WA_MacShowFocusRect, false);
    }
    if (QWidget* bar = calendar->findChild<QWidget*>("qt_calendar_navigationbar")) {
        bar->setAutoFillBackground(false);
        bar->setStyleSheet(scaledStyle(10));
        // Clicks on the bar itself between its buttons go nowhere.
        bar->installEventFilter(new MouseButtonFilter(bar));
    }
}

// The month menu's actions carry their month number (1 to 12) as data; they are renamed to the
// first three letters of the translated name. Actions outside that range keep their text.
void OvreCalanderView::dressMonthMenu()
{
    auto* monthButton = calendar->findChild<QToolButton*>("qt_calendar_monthbutton");
    if (monthButton == nullptr) {
        return;
    }
    if (QMenu* menu = monthButton->menu()) {
        for (QAction* action : menu->actions()) {
            const int month = action->data().toInt();
            if (month >= 1 && month <= 12) {
                action->setText(monthNames.at(month - 1).left(3));
            }
        }
    }
    // The button shows today's full month name until the first page change, when pageChanged takes
    // over.
    monthButton->setText(monthNames.at(currentDay().month() - 1));
}

void OvreCalanderView::addWeekdayHeader()
{
    auto* dayTable = calendar->findChild<QTableView*>("qt_calendar_calendarview");
    auto* calendarLayout = qobject_cast<QVBoxLayout*>(calendar->layout());
    weekdayHeader = new QTableWidget(0, 7);
    weekdayHeader->setObjectName("weekdayHeader");
    weekdayHeader->setFixedHeight(logicalPx(30));
    weekdayHeader->horizontalHeader()->hide();
    weekdayHeader->verticalHeader()->hide();
    weekdayHeader->insertRow(0);
    const QStringList names = weekdayHeaderTexts();
    // Qt::DayOfWeek runs from Monday as 1 to Sunday as 7, while `names` starts at Monday as 0. If
    // the week starts on Sunday (7), column 0 gets (7-1+0)%7 = 6, Sunday, and column 1 gets 7%7 =
    // 0, Monday.
    const int first = static_cast<int>(calendar->firstDayOfWeek());
    for (int column = 0; column < 7; ++column) {
        const int weekday = (first - 1 + column) % 7;  // 0 Monday … 6 Sunday
        auto* item = new QTableWidgetItem(names.at(weekday));
        item->setTextAlignment(Qt::AlignCenter);
        weekdayHeader->setItem(0, column, item);
    }
    weekdayHeader->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    weekdayHeader->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    weekdayHeader->setEditTriggers(QAbstractItemView::NoEditTriggers);
    weekdayHeader->setSelectionMode(QAbstractItemView::NoSelection);
    weekdayHeader->setFrameShape(QFrame::NoFrame);
    weekdayHeader->setShowGrid(false);
    // The header and the day table get the same stretch rules and default section size, so each
    // header cell stays above its own day column.
    shareTheTable(weekdayHeader);
    weekdayHeader->horizontalHeader()->setDefaultSectionSize(kHeaderSection);
    if (dayTable != nullptr) {
        shareTheTable(dayTable);
        dayTable->horizontalHeader()->setDefaultSectionSize(kHeaderSection);
    }
    // The header goes in as the second item of the calendar's own layout. Without a vertical
    // layout it is only parented to the calendar, so it is still owned and freed with it.
    if (calendarLayout != nullptr) {
        calendarLayout->insertWidget(1, weekdayHeader);
    } else {
        weekdayHeader->setParent(calendar);
    }
}

void OvreCalanderView::setCurrentPage(int year, int month)
{
    calendar->setCurrentPage(year, month);
}

void OvreCalanderView::selectToday()
{
    // Shows today without choosing it: no sigDateSelect.
    calendar->setSelectedDate(currentDay());
}

// Keeps the month button's text in step with the page shown, however the page was changed, then
// passes the page on.
void OvreCalanderView::pageChanged(int year, int month)
{
    if (auto* monthButton = calendar->findChild<QToolButton*>("qt_calendar_monthbutton")) {
        if (month >= 1 && month <= 12) {
            monthButton->setText(monthNames.at(month - 1));
        }
    }
    emit sigPageChanged(year, month);
}

// Sets the month button to the full name of the month stored in the action's data; a number
// outside 1 to 12 changes nothing.
void OvreCalanderView::slotMonthTriggered(QAction* action)
{
    const int month = action->data().toInt();
    auto* monthButton = calendar->findChild<QToolButton*>("qt_calendar_monthbutton");
    if (monthButton != nullptr && month >= 1 && month <= 12) {
        monthButton->setText(monthNames.at(month - 1));
    }
}
