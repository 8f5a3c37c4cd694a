/*
 * Builds the advanced filter panel, a menu holding edits, combo boxes and two date selectors
 * instead of actions, and keeps one FilterStatus on the heap as the applied settings. Search,
 * Return in the keyword edit and setKeyWord write the widgets (or only the keyword) into the
 * status and emit it, and a connection made here forwards that to the global connector. Reset and
 * construction reset both widgets and status without emitting. Each opening writes the status back
 * into the widgets.
 */
#include "desktop/widgets/filter_menu.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "desktop/shell/core/global_connector.h"
#include "desktop/widgets/current_day.h"
#include "desktop/widgets/date_selector.h"
#include "desktop/widgets/filter_style.h"
#include "desktop/widgets/kit/event_filters.h"
#include "desktop/widgets/kit/ovre_button.h"
#include "desktop/widgets/kit/ovre_combo_box.h"
#include "desktop/widgets/kit/strtable.h"
#include "desktop/widgets/logical_size.h"

namespace {

// Same stretch for both widgets of a row, so each takes half the width.
constexpr int kStretch = 132;

// Stored as the date range box's item data; changeDateRange switches on these values.
enum DatePreset { kCustomize = 0, kToday = 1, kYesterday = 2, kLastWeek = 3, kLastMonth = 4 };

QLineEdit* makeEdit(const char* name)
{
    auto* edit = new QLineEdit;
    edit->setObjectName(name);
    edit->setFixedHeight(logicalPx(28));
    edit->setStyleSheet(scaledSheet(kLineEditStyle));
    return edit;
}

// Items are (text, value kept in the record).
OvreComboBox* makeBox(const char* name, std::initializer_list<std::pair<StrEntry, int>> items)
{
    auto* box = new OvreComboBox(nullptr);
    box->setObjectName(name);
    box->setFixedHeight(logicalPx(28));
    for (const auto& item : items) {
        box->addItem(StrTable::LoadStr(item.first), item.second);
    }
    return box;
}

QLabel* makeLabel(StrEntry entry, const char* suffix)
{
    return new QLabel(StrTable::LoadStr(entry) + suffix);
}

// findData gives -1 for a value not in the box, and index -1 leaves the box with no current item.
void selectData(OvreComboBox* box, int value)
{
    box->setCurrentIndex(box->findData(value, Qt::UserRole, Qt::MatchExactly));
}

// Reads the item data, not the index; with no current item the invalid variant converts to 0.
int currentValue(const OvreComboBox* box)
{
    return box->currentData(Qt::UserRole).toInt();
}

}  // namespace

FileFilterMenu::FileFilterMenu(QWidget* parent)
    : QMenu(parent),
      status(new FilterStatus),
      keywordEdit(makeEdit("keywordEdit")),
      typeBox(makeBox("typeBox", {{kStrAny, 0}, {kStrAnyFolder, 1}, {kStrAnyFile, 2}})),
      sizeTypeBox(
          makeBox("sizeTypeBox", {{kStrAny, 0}, {kStrSizeEqual, 1}, {kStrSizeGreater, 2}, {kStrSizeLess, 3}})),
      dateRangeBox(makeBox("dateRangeBox", {{kStrCustomize, kCustomize},
                                            {kStrToday, kToday},
                                            {kStrYesterday, kYesterday},
                                            {kStrLastWeek, kLastWeek},
                                            {kStrLastMonth, kLastMonth}})),
      sizeEdit(makeEdit("sizeEdit")),
      fromSelector(new OvreDateSelector(StrTable::LoadStr(kStrFrom))),
      toSelector(new OvreDateSelector(StrTable::LoadStr(kStrTo))),
      searchBtn(new OvreButton(StrTable::LoadStr(kStrSearch), 0)),
      resetBtn(new OvreButton(StrTable::LoadStr(kStrReset), 1))
{
    fromSelector->setObjectName("fromSelector");
    toSelector->setObjectName("toSelector");
    searchBtn->setObjectName("searchBtn");
    resetBtn->setObjectName("resetBtn");
    // Disabled because the size condition starts at Any; changeSizeType enables it for the other
    // conditions.
    sizeEdit->setEnabled(false);
    buildLayout();
    setStyleSheet(scaledStyle(12));
    setFixedSize(logicalPx(370), logicalPx(340));
    // The panel stays open on a release over its background.
    installEventFilter(new MouseReleaseFilter(this));
    connectSignals();
    // Brings widgets and status to their defaults without emitting anything.
    clearStatus();
}

FileFilterMenu::~FileFilterMenu()
{
    // The status is a raw pointer owned here; the widgets end up as children through the layout
    // set on this menu.
    delete status;
}

void FileFilterMenu::buildLayout()
{
    auto* layout = new QVBoxLayout(this);
    layout->addStretch();
    layout->addWidget(makeLabel(kStrKeyword, ":"));
    layout->addWidget(keywordEdit);
    layout->addStretch();
    layout->addWidget(makeLabel(kStrType, ":"));
    layout->addWidget(typeBox);
    layout->addStretch();
    layout->addWidget(makeLabel(kStrSize, "(KB):"));
    auto* sizeRow = new QHBoxLayout;
    sizeRow->addWidget(sizeTypeBox, kStretch);
    sizeRow->addWidget(sizeEdit, kStretch);
    layout->addLayout(sizeRow);
    layout->addStretch();
    layout->addWidget(makeLabel(kStrDateRange, ":"));
    layout->addWidget(dateRangeBox);
    auto* dateRow = new QHBoxLayout;
    dateRow->addWidget(fromSelector, kStretch);
    dateRow->addWidget(toSelector, kStretch);
    layout->addLayout(dateRow);
    layout->addStretch();
    auto* buttonRow = new QHBoxLayout;
    buttonRow->addWidget(searchBtn);
    buttonRow->addWidget(resetBtn);
    layout->addLayout(buttonRow);
    layout->addStretch();
    layout->setAlignment(Qt::AlignVCenter);
}

void FileFilterMenu::connectSignals()
{
    connect(searchBtn, SIGNAL(clicked()), this, SLOT(applyStatus()));
    connect(keywordEdit, SIGNAL(returnPressed()), this, SLOT(applyStatus()));
    connect(resetBtn, SIGNAL(clicked()), this, SLOT(clearStatus()));
    connect(dateRangeBox, SIGNAL(currentIndexChanged(int)), this, SLOT(changeDateRange()));
    connect(sizeTypeBox, SIGNAL(currentIndexChanged(int)), this, SLOT(changeSizeType()));
    // A signal-to-signal connection: every sigFilterChanged is re-emitted by the global connector
    // as sigUpdateFilter with the same status.
    connect(this, SIGNAL(sigFilterChanged(FilterStatus)), GlobalConnector::getInstance(),
            SIGNAL(sigUpdateFilter(FilterStatus)));
}

void FileFilterMenu::setKeyWord(const QString& keyWord)
{
    status->keyWord = keyWord;
    keywordEdit->setText(keyWord);
    // The whole status goes out, so every other field is what was last applied, not what the panel
    // shows now.
    emit sigFilterChanged(*status);
}

void FileFilterMenu::applyStatus()
{
    // Reads the selectors' item data, so a selector still on its placeholder stores a null date.
    status->beginDate = fromSelector->date();
    status->endDate = toSelector->date();
    status->dateRange = currentValue(dateRangeBox);
    status->keyWord = keywordEdit->text();
    status->filterType = currentValue(typeBox);
    status->sizeLimit = currentValue(sizeTypeBox);
    // The size stays text here; getSize converts it when asked.
    status->size = sizeEdit->text();
    emit sigFilterChanged(*status);
}

void FileFilterMenu::clearStatus()
{
    // Widgets are reset first so that the status reads the default values back from the boxes: 0
    // for type and size, Customize for the range.
    clearData();
    status->beginDate = QDate();
    status->endDate = QDate();
    status->keyWord.clear();
    status->filterType = currentValue(typeBox);
    status->dateRange = currentValue(dateRangeBox);
    status->sizeLimit = currentValue(sizeTypeBox);
    // No signal is emitted; receivers only learn of the reset through the next applyStatus or
    // setKeyWord.
    status->size.clear();
}

void FileFilterMenu::clearData()
{
    // clearDate also turns each calendar back to the current month.
    fromSelector->clearDate();
    toSelector->clearDate();
    keywordEdit->clear();
    selectData(typeBox, 0);
    // If the range box was on another preset, this change fires changeDateRange, which empties
    // both selectors again.
    selectData(dateRangeBox, kCustomize);
    selectData(sizeTypeBox, 0);
    sizeEdit->clear();
}

void FileFilterMenu::changeSizeType()
{
    const int condition = currentValue(sizeTypeBox);
    // Values outside 0 to 3 leave the size edit as it is.
    if (condition < 0 || condition > 3) {
        return;
    }
    // Any change of condition empties the size, and Any (0) leaves the edit disabled.
    sizeEdit->clear();
    sizeEdit->setEnabled(condition != 0);
}

void FileFilterMenu::changeDateRange()
{
    const QDate today = currentDay();
    // dayOfWeek runs from 1 (Monday) to 7 (Sunday); modulo 7 gives the days since the last Sunday,
    // 0 on a Sunday. A Wednesday gives 3.
    const int sinceSunday = today.dayOfWeek() % 7;
    // The first of the previous month; in January this turns back to December of the year before.
    const QDate lastMonthStart = QDate(today.year(), today.month(), 1).addMonths(-1);
    switch (currentValue(dateRangeBox)) {
    case kCustomize:
        // Customize empties both selectors so that the user picks the dates.
        fromSelector->dateSelect(QDate());
        toSelector->dateSelect(QDate());
        break;
    case kToday:
        fromSelector->dateSelect(today);
        toSelector->dateSelect(today);
        break;
    case kYesterday:
        fromSelector->dateSelect(today.addDays(-1));
        toSelector->dateSelect(today.addDays(-1));
        break;
    case kLastWeek:
        // Last week runs Sunday to Saturday. On a Wednesday (sinceSunday 3) the end is 4 days
        // back, a Saturday, and the start 10 days back, the Sunday before it; on a Sunday the end
        // is yesterday.
        toSelector->dateSelect(today.addDays(-sinceSunday - 1));
        fromSelector->dateSelect(today.addDays(-sinceSunday - 7));
        break;
    case kLastMonth:
        fromSelector->dateSelect(lastMonthStart);
        // One month after the start minus one day is the last day of that month, whatever its
        // length.
        toSelector->dateSelect(lastMonthStart.addMonths(1).addDays(-1));
        break;
    default:
        break;
    }
}

QSize FileFilterMenu::sizeHint() const
{
    // A menu measures its actions, and this one has none: its button and
    // QMenu would place it as if it were a few pixels wide, and past the
    // screen's edge; with its real size they keep it on the screen.
    return minimumSize();
}

void FileFilterMenu::showEvent(QShowEvent* /*event*/)
{
    // Every opening shows what was last applied; unapplied edits are dropped.
    // The preset goes first: its own dates must not overwrite applied ones
    // (a Customize range would otherwise show empty and be lost on Search).
    selectData(dateRangeBox, status->dateRange);
    fromSelector->dateSelect(status->beginDate);
    toSelector->dateSelect(status->endDate);
    selectData(typeBox, status->filterType);
    selectData(sizeTypeBox, status->sizeLimit);
    keywordEdit->setText(status->keyWord);
    // Must come after the size condition: changing the condition empties the size edit, so text
    // set earlier would be lost.
    sizeEdit->setText(status->size);
}
