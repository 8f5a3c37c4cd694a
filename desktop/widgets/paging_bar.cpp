/*
 * Builds the bar's arrows, numbered buttons and entry count, and keeps them in step with the
 * PagingModel. setPage relabels and enables the buttons around a page and stores that page in the
 * model. refreshPage emits the matching row offset and limit, which connectSignals forwards to the
 * bus's sigUpdatePage. Every click runs setPage then refreshPage, while listing changes from the
 * bus reset the count and return to page 1.
 */
#include "desktop/widgets/paging_bar.h"

#include <climits>

#include <QHBoxLayout>
#include <QLabel>
#include <QSignalMapper>

#include "desktop/shell/core/global_connector.h"
#include "desktop/widgets/kit/ovre_button.h"
#include "desktop/widgets/kit/ovre_icon_button.h"
#include "desktop/widgets/kit/strtable.h"
#include "desktop/widgets/logical_size.h"
#include "desktop/widgets/paging_model.h"

namespace {

// This is the index of the middle of the five page buttons, which shows the current page. setPage
// labels button i with page - 2 + i.
constexpr int kCurrentButton = 2;

// The four icon ids are for the normal, disabled, pressed and hover states, in that order.
OvreIconButton* makeArrow(const char* name, int image, int disabled, int pressed, int hover)
{
    auto* button = new OvreIconButton(image);
    button->setObjectName(name);
    button->setDisableIcon(disabled);
    button->setPressIcon(pressed);
    button->setHoverIcon(hover);
    return button;
}

}  // namespace

PagingBar::PagingBar(PagingModel* pagingModel, QWidget* parent)
    : QWidget(parent),
      model(pagingModel),
      firstBtn(makeArrow("firstBtn", 14, 15, 16, 17)),
      prevBtn(makeArrow("prevBtn", 4, 5, 7, 6)),
      nextBtn(makeArrow("nextBtn", 0, 1, 3, 2)),
      lastBtn(makeArrow("lastBtn", 18, 19, 20, 21)),
      countLabel(new QLabel(StrTable::LoadStr(kStrNoData))),
      pageMapper(new QSignalMapper(this))
{
    firstBtn->setToolTip(StrTable::LoadStr(kStrFirstPage));
    prevBtn->setToolTip(StrTable::LoadStr(kStrPreviousPages).arg(kStep));
    nextBtn->setToolTip(StrTable::LoadStr(kStrNextPages).arg(kStep));
    lastBtn->setToolTip(StrTable::LoadStr(kStrLastPage));
    for (int i = 0; i < kPageButtons; ++i) {
        // The middle button gets a different built-in button style id from the other four.
        pageBtns[i] = new OvreButton(QString(), i == kCurrentButton ? 4 : 5);
        pageBtns[i]->setObjectName(QString("pageBtn%1").arg(i));
        pageBtns[i]->setFixedHeight(logicalPx(28));
        pageBtns[i]->setMinimumWidth(logicalPx(28));
        // The mapper turns each button's clicked() into mapped(i), so pageClick learns which
        // button fired.
        pageMapper->setMapping(pageBtns[i], i);
        connect(pageBtns[i], SIGNAL(clicked()), pageMapper, SLOT(map()));
    }
    // Until the first setPage only the middle button has a label.
    pageBtns[kCurrentButton]->setText("1");
    countLabel->setObjectName("countLabel");
    countLabel->setStyleSheet(scaledSheet("QLabel { color: #0086E5; }"));
    countLabel->setFixedHeight(logicalPx(28));

    buildLayout();
    // The model starts at page 1 with no entries. The buttons keep their built state until a
    // setItemCount, setPage or bus update runs.
    model->setNowPage(1);
    model->setItemCount(0);
    connectSignals();
}

void PagingBar::buildLayout()
{
    setFixedHeight(logicalPx(28));
    // Each group of arrows sits at an edge behind 50 logical pixels. The numbered buttons sit
    // between two stretches so they stay centred, and the count label follows in its own
    // right-aligned row.
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(logicalPx(1), 0, logicalPx(1), logicalPx(1));
    layout->addSpacing(logicalPx(50));
    layout->addWidget(firstBtn, 0, Qt::AlignLeft);
    layout->addWidget(prevBtn, 0, Qt::AlignLeft);
    layout->addStretch();
    for (int i = 0; i < kPageButtons; ++i) {
        if (i > 0) {
            layout->addSpacing(logicalPx(4));
        }
        layout->addWidget(pageBtns[i], 0, Qt::AlignHCenter);
    }
    layout->addStretch();
    layout->addWidget(nextBtn, 0, Qt::AlignRight);
    layout->addWidget(lastBtn, 0, Qt::AlignRight);
    layout->addSpacing(logicalPx(50));
    auto* labelRow = new QHBoxLayout;
    labelRow->setAlignment(Qt::AlignRight);
    labelRow->addWidget(countLabel);
    layout->addLayout(labelRow);
}

void PagingBar::connectSignals()
{
    connect(firstBtn, SIGNAL(clicked()), this, SLOT(first_page()));
    connect(lastBtn, SIGNAL(clicked()), this, SLOT(last_page()));
    connect(nextBtn, SIGNAL(clicked()), this, SLOT(next_5_page()));
    connect(prevBtn, SIGNAL(clicked()), this, SLOT(prev_5_page()));
    connect(pageMapper, SIGNAL(mapped(int)), this, SLOT(pageClick(int)));
    GlobalConnector* bus = GlobalConnector::getInstance();
    connect(bus, SIGNAL(sigVersionChanged(DataEntry)), this, SLOT(slotUpdatePagingBar(DataEntry)));
    connect(bus, SIGNAL(sigPathChanged(DataEntry)), this, SLOT(slotUpdatePagingBar(DataEntry)));
    connect(bus, SIGNAL(sigFilterChanged(DataEntry)), this, SLOT(slotUpdatePagingBar(DataEntry)));
    connect(this, SIGNAL(sigRefreshPage(int, int)), bus, SIGNAL(sigUpdatePage(int, int)));
}

void PagingBar::setPage(int page)
{
    const int pages = model->pageCount();
    for (int i = 0; i < kPageButtons; ++i) {
        // For page 7 of 8 the labels are 5 to 9, with 9 disabled. For page 1 they are -1, 0, 1, 2,
        // 3, with the first two disabled.
        const int number = page - kCurrentButton + i;
        pageBtns[i]->setText(QString::number(number));
        pageBtns[i]->setEnabled(number > 0 && number <= pages);
    }
    nextBtn->setEnabled(page < pages);
    lastBtn->setEnabled(page < pages);
    // Back and first depend only on whether this is page 1, not on the page count.
    prevBtn->setEnabled(page != 1);
    firstBtn->setEnabled(page != 1);
    model->setNowPage(page);
}

void PagingBar::setItemCount(int count)
{
    model->setItemCount(count);
    // A zero or negative count shows the no-data text; 42 shows "42 " followed by the items text.
    if (count <= 0) {
        countLabel->setText(StrTable::LoadStr(kStrNoData));
    } else {
        countLabel->setText(QString::number(count) + " " + StrTable::LoadStr(kStrItems));
    }
    // Reapplies the current page against the new count. The page number itself is not clamped to
    // the new page count.
    setPage(model->nowPage());
}

void PagingBar::setBtnClickable(bool clickable)
{
    firstBtn->setEnabled(clickable);
    prevBtn->setEnabled(clickable);
    nextBtn->setEnabled(clickable);
    lastBtn->setEnabled(clickable);
    // Enabling touches only the arrows; the numbered buttons are left for setPage to decide.
    if (!clickable) {
        for (OvreButton* button : pageBtns) {
            button->setEnabled(false);
        }
    }
}

void PagingBar::refreshPage(int page)
{
    // Page 3 at 50 rows per page emits offset 100 and limit 50.
    emit sigRefreshPage((page - 1) * model->rowLimit(), model->rowLimit());
}

void PagingBar::pageClick(int index)
{
    if (index < 0 || index >= kPageButtons) {
        return;
    }
    // The page is read back from the button's own label, so a click always requests the number the
    // button shows.
    const int page = pageBtns[index]->text().toInt();
    setPage(page);
    refreshPage(page);
}

void PagingBar::next_5_page()
{
    // For example, page 7 of 10 moves to 10, not 12.
    const int page = qMin(model->nowPage() + kStep, model->pageCount());
    setPage(page);
    refreshPage(page);
}

void PagingBar::prev_5_page()
{
    // For example, page 4 moves to 1 and page 9 moves to 4.
    const int page = model->nowPage() <= kStep ? 1 : model->nowPage() - kStep;
    setPage(page);
    refreshPage(page);
}

void PagingBar::first_page()
{
    setPage(1);
    refreshPage(1);
}

void PagingBar::last_page()
{
    const int page = model->pageCount();
    setPage(page);
    refreshPage(page);
}

void PagingBar::slotUpdatePagingBar(const DataEntry& entry)
{
    const ListFileResult& listing = entry.fileResult;
    // A missing folder or a damaged share lists nothing: show it as empty.
    if (!listing.exists || listing.shareDamaged) {
        setItemCount(0);
        setBtnClickable(false);
    } else {
        // The unsigned total is capped at INT_MAX before the cast, so 3000000000 becomes
        // 2147483647 rather than a negative count.
        setItemCount(static_cast<int>(qMin<quint32>(listing.total, INT_MAX)));
        setBtnClickable(true);
    }
    // This must follow setBtnClickable: it sets back the arrows that setBtnClickable(true) enabled
    // wholesale, according to the page count. For an empty listing it leaves every button
    // disabled.
    setPage(1);
}
