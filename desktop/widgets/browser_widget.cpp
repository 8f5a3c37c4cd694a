/*
 * Builds the browse page in four stacked rows. The top row holds the source and account buttons
 * with about and help. The second holds back and forward with the path bar and filter. The third
 * puts the folder tree beside a right panel of header, table, paging bar and rules, and the last
 * holds a calendar and version strip. Actions leave as the page's own signals or through the
 * GlobalConnector bus. Bus signals drive the page back: which source buttons show, the account
 * name, navigation history and the filter reset after a target opens. A CopyManager owned by the
 * page receives each sigCopyFile from the bus.
 */
#include "desktop/widgets/browser_widget.h"

#include <QAction>
#include <QDragEnterEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QMenu>
#include <QTableWidgetItem>
#include <QVBoxLayout>

#include "desktop/api/copy_manager.h"
#include "desktop/shell/core/global_connector.h"
#include "desktop/widgets/calendar_button.h"
#include "desktop/widgets/clickable_path.h"
#include "desktop/widgets/drag_manager.h"
#include "desktop/widgets/drag_mime_data.h"
#include "desktop/widgets/filter_bar.h"
#include "desktop/widgets/filter_menu.h"
#include "desktop/widgets/kit/ovre_button.h"
#include "desktop/widgets/kit/ovre_icon_button.h"
#include "desktop/widgets/kit/strtable.h"
#include "desktop/widgets/local_target_choice.h"
#include "desktop/widgets/logical_size.h"
#include "desktop/widgets/paging_bar.h"
#include "desktop/widgets/paging_model.h"
#include "desktop/widgets/table_widget.h"
#include "desktop/widgets/tree_widget.h"
#include "desktop/widgets/version_bar.h"

namespace {

// String-table entries.

// Built-in style sheets.
constexpr int kStyleNavigationButton = 4;
constexpr int kStyleToolButton = 5;
constexpr int kStyleColumnHeader = 8;
constexpr int kStyleScrollBar = 14;
constexpr int kStyleTree = 16;

constexpr int kCopyButtonType = 6;
// The controller lists folders in pages of this many entries.
constexpr int kRowsPerPage = 1000;
// The account name never takes more room than this in its menu (unscaled).
constexpr int kAccountWidth = 180;

const char kSourceMenuStyle[] =
    "QMenu{min-width:1em;line-height:28px;padding:4px;}QMenu::item{color:#505A64;}"
    "QMenu::item:selected{color:#FFFFFF;background-color:#0086E6;}";
const char kAccountMenuStyle[] =
    "QMenu{width:220px;line-height:28px;padding:4px;}QMenu::item{color:#505A64;}"
    "QMenu::item:selected{color:#FFFFFF;background-color:#0086E6;}";
// The drop-down arrow has three images that follow the button's normal, hover and pressed states.
const char kSourceButtonStyle[] =
    "QToolButton{\tcolor: #505A64;} QToolButton:hover{\tcolor: #0095FF;} QToolButton:pressed{\tcolor: #0077CC;} "
    "QToolButton::menu-indicator { image: url(':images/bt_dropdown_normal.png'); subcontrol-position: right center; "
    "subcontrol-origin: padding;} QToolButton::menu-indicator:hover { image: "
    "url(':images/bt_dropdown_hover.png');}QToolButton::menu-indicator:pressed { image: "
    "url(':images/bt_dropdown_select.png');}";
const char kBrowseAnotherStyle[] =
    "QToolButton{\tcolor: #0086E6;} QToolButton:hover{\tcolor: #0095FF;} QToolButton:pressed{\tcolor: #0077CC;} ";
// A zero-width menu indicator keeps the account button's menu arrow from taking room.
const char kAccountButtonStyle[] = "QToolButton::menu-indicator { width:0px;} ";
const char kLineStyle[] = "color: #E9E9E9;";
// The #calendarwidget and #versionbarwidget selectors match the object names boxAround gives the
// two strips, so each sheet styles only its own box.
const char kCalendarBoxStyle[] =
    "#calendarwidget{ border: 1px solid #E9E9E9; background-color: #F3F8FD; border-radius: 3px;}";
const char kVersionBoxStyle[] =
    "#versionbarwidget{ border: 1px solid #E9E9E9; background-color: #F3F8FD; border-radius: 3px;}";

QString styleThen(int styleId, const char* sheet)
{
    DPIinfo* info = DPIinfo::getInstance();
    // The local sheet is appended after the built-in one, so its rules for the same selector
    // override the built-in ones. The joined text is then scaled as a whole.
    return info->getScaledStyleSheet(info->getOrigStyleSheet(styleId, 0) + QLatin1String(sheet));
}

// Image ids for four button states; in makeIconButton a negative id leaves that state unset.
struct ButtonImages {
    int normal;
    int disabled;
    int hover;
    int pressed;
};

// The field order is normal, disabled, hover, pressed, while the welcome page's iconButton helper
// takes normal, disabled, pressed, hover. So {32, 33, 35, 34} here gives the about button the same
// images as iconButton(32, 33, 34, 35) there.
OvreIconButton* makeIconButton(const char* name, const ButtonImages& images)
{
    auto* button = new OvreIconButton(images.normal);
    button->setObjectName(QLatin1String(name));
    if (images.disabled >= 0) {
        button->setDisableIcon(images.disabled);
    }
    if (images.hover >= 0) {
        button->setHoverIcon(images.hover);
    }
    if (images.pressed >= 0) {
        button->setPressIcon(images.pressed);
    }
    return button;
}

OvreIconButton* makeTextButton(const char* name, const ButtonImages& images, const QString& text)
{
    OvreIconButton* button = makeIconButton(name, images);
    button->setText(text);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    return button;
}

// The check mark of the source menus, darker while the entry is under the pointer.
QIcon checkMarkIcon()
{
    // QIcon::Active is the mode a menu draws for its highlighted entry, which gives the hover
    // image.
    QIcon icon;
    icon.addFile(QStringLiteral(":images/bt_select_normal.png"), QSize(), QIcon::Normal);
    icon.addFile(QStringLiteral(":images/bt_select_hover.png"), QSize(), QIcon::Active);
    return icon;
}

QIcon logoutIcon()
{
    QIcon icon;
    icon.addFile(QStringLiteral(":images/icon_logout_normal.png"), QSize(), QIcon::Normal);
    icon.addFile(QStringLiteral(":images/icon_logout_select.png"), QSize(), QIcon::Active);
    return icon;
}

void dressLine(QFrame& line, QFrame::Shape shape)
{
    line.setFrameShape(shape);
    line.setStyleSheet(scaledSheet(kLineStyle));
}

// A framed strip of the bottom row holding one widget.
QWidget* boxAround(QWidget* content, const char* name, const char* sheet)
{
    auto* box = new QWidget;
    box->setObjectName(QLatin1String(name));
    // A plain QWidget draws a style sheet's border only when told to.
    box->setAttribute(Qt::WA_StyledBackground, true);
    box->setStyleSheet(scaledSheet(sheet));
    // Both strips share this fixed height, the same 48 the calendar button is sized to.
    box->setFixedHeight(logicalPx(48));
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
    return box;
}

}  // namespace

BrowserWidget::BrowserWidget(QWidget* parent) : QWidget(parent)
{
    setStyleSheet(scaledSheet("background-color: white;"));
    // Needed for dragEnterEvent and dragLeaveEvent below to be called at all.
    setAcceptDrops(true);
    // The three rules are value members of the page. They are dressed here and placed later by
    // buildMiddleRow and buildRightPanel.
    dressLine(verticalLine, QFrame::VLine);
    dressLine(upperLine, QFrame::HLine);
    dressLine(lowerLine, QFrame::HLine);

    QHBoxLayout* topBar = buildTopBar();
    QHBoxLayout* navigation = buildNavigationRow();
    QHBoxLayout* middle = buildMiddleRow();
    QHBoxLayout* bottom = buildBottomRow();
    // Must exist before connectSignals, which connects the bus's sigCopyFile to it.
    copyManager_ = std::make_unique<CopyManager>(nullptr, GlobalConnector::getInstance());

    auto* mainLayout = new QVBoxLayout(this);
    mainLayout->addLayout(topBar);
    mainLayout->addLayout(navigation);
    mainLayout->addLayout(middle);
    mainLayout->addLayout(bottom);
    connectSignals();
}

BrowserWidget::~BrowserWidget() = default;

QHBoxLayout* BrowserWidget::buildTopBar()
{
    // Four buttons are built, but only one pair shows: slotSetTypeButtons later makes the local
    // pair or the cloud pair visible, never both.
    const ButtonImages browseImages{29, 28, 30, 31};
    localSourceBtn = makeTextButton("localSourceBtn", {26, -1, -1, -1}, StrTable::LoadStr(kStrLocalBackup) + ' ');
    cloudSourceBtn = makeTextButton("cloudSourceBtn", {27, -1, -1, -1}, StrTable::LoadStr(kStrCumuloStorage) + ' ');
    browseLocalBtn = makeTextButton("browseLocalBtn", browseImages, StrTable::LoadStr(kStrBrowseAnotherTask));
    browseCloudBtn = makeTextButton("browseCloudBtn", browseImages, StrTable::LoadStr(kStrBrowseAnotherTask));
    aboutBtn = makeIconButton("aboutBtn", {32, 33, 35, 34});
    helpBtn = makeIconButton("helpBtn", {39, 41, 42, 40});
    accountBtn = makeIconButton("accountBtn", {36, -1, 38, 37});

    for (OvreIconButton* source : {localSourceBtn, cloudSourceBtn}) {
        source->setStyleSheet(styleThen(kStyleToolButton, kSourceButtonStyle));
    }
    for (OvreIconButton* browse : {browseLocalBtn, browseCloudBtn}) {
        browse->setFixedHeight(logicalPx(28));
        browse->setStyleSheet(styleThen(kStyleToolButton, kBrowseAnotherStyle));
    }
    accountBtn->setStyleSheet(styleThen(kStyleToolButton, kAccountButtonStyle));

    // Copies are asked for from the table's menu; this button stays hidden.
    copyBtn = new OvreButton(StrTable::LoadStr(kStrCopyTo), kCopyButtonType);
    copyBtn->setObjectName("copyBtn");
    copyBtn->setFixedSize(logicalPx(28), logicalPx(28));
    copyBtn->hide();

    // buildMenus attaches menus to the source and account buttons, so it must run after they
    // exist.
    buildMenus();

    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, logicalPx(4));
    for (QWidget* left :
         std::initializer_list<QWidget*>{localSourceBtn, cloudSourceBtn, browseLocalBtn, browseCloudBtn, copyBtn}) {
        row->addWidget(left);
    }
    row->addStretch();
    for (QWidget* right : std::initializer_list<QWidget*>{aboutBtn, helpBtn, accountBtn}) {
        row->addWidget(right);
    }
    return row;
}

void BrowserWidget::buildMenus()
{
    localSourceMenu = new QMenu(this);
    localSourceMenu->setObjectName("localSourceMenu");
    // The checked entry marks the current source. The other entry is kept in a member and
    // connected in connectSignals to switch source.
    localSourceMenu->addAction(checkMarkIcon(), StrTable::LoadStr(kStrLocalBackup));
    localToCloudAction = localSourceMenu->addAction(StrTable::LoadStr(kStrCumuloStorage));

    cloudSourceMenu = new QMenu(this);
    cloudSourceMenu->setObjectName("cloudSourceMenu");
    cloudToLocalAction = cloudSourceMenu->addAction(StrTable::LoadStr(kStrLocalBackup) + ' ');
    cloudSourceMenu->addAction(checkMarkIcon(), StrTable::LoadStr(kStrCumuloStorage) + ' ');

    for (QMenu* menu : {localSourceMenu, cloudSourceMenu}) {
        menu->setStyleSheet(scaledSheet(kSourceMenuStyle));
    }
    localSourceBtn->setMenu(localSourceMenu);
    cloudSourceBtn->setMenu(cloudSourceMenu);

    accountMenu = new QMenu(this);
    accountMenu->setObjectName("accountMenu");
    accountMenu->setStyleSheet(scaledSheet(kAccountMenuStyle));
    // Left empty until slotSetCloudAccont fills in the account name.
    accountAction = accountMenu->addAction(QString());
    accountMenu->addSeparator();
    logoutAction = accountMenu->addAction(logoutIcon(), StrTable::LoadStr(kStrLogout));
    accountBtn->setMenu(accountMenu);
}

QHBoxLayout* BrowserWidget::buildNavigationRow()
{
    // These buttons have only normal and disabled images. They start disabled, and
    // showHistoryButtons enables them from the history.
    backBtn = makeIconButton("backBtn", {51, 52, -1, -1});
    forwardBtn = makeIconButton("forwardBtn", {53, 54, -1, -1});
    for (OvreIconButton* step : {backBtn, forwardBtn}) {
        step->setFixedSize(logicalPx(32), logicalPx(28));
        step->setStyleSheet(scaledStyle(kStyleNavigationButton));
        step->setEnabled(false);
    }
    // slotOpenDBDone clears the filter bar and sets its encrypted flag each time a valid target
    // opens.
    pathBar_ = new ClickablePath(nullptr);
    filterBar_ = new FileFilterBar;
    filterMenu_ = new FileFilterMenu(this);
    filterBar_->setMenu(filterMenu_);

    auto* row = new QHBoxLayout;
    row->addWidget(backBtn);
    row->addWidget(forwardBtn);
    // Stretches on both sides keep the path bar centred between the arrows and the filter bar.
    row->addStretch();
    row->addWidget(pathBar_);
    row->addStretch();
    row->addWidget(filterBar_);
    return row;
}

QHBoxLayout* BrowserWidget::buildMiddleRow()
{
    treeWidget = new TreeWidget(nullptr);
    // The tree does not own its delegate: the page keeps it as a child.
    auto* delegate = new ItemDelegate;
    delegate->setParent(this);
    treeWidget->setItemDelegate(delegate);
    DPIinfo* info = DPIinfo::getInstance();
    treeWidget->setStyleSheet(info->getScaledStyleSheet(info->getOrigStyleSheet(kStyleTree, 0) +
                                                        info->getOrigStyleSheet(kStyleScrollBar, 0)));
    QSizePolicy treePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // With stretch 1 against the panel's 3, spare width is split one part to the tree and three to
    // the table side.
    treePolicy.setHorizontalStretch(1);
    treeWidget->setSizePolicy(treePolicy);

    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, logicalPx(3));
    row->addWidget(treeWidget);
    row->addWidget(&verticalLine);
    row->addWidget(buildRightPanel());
    return row;
}

QWidget* BrowserWidget::buildRightPanel()
{
    auto* panel = new QWidget;
    QSizePolicy panelPolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    panelPolicy.setHorizontalStretch(3);
    panel->setSizePolicy(panelPolicy);

    tableWidget = new TableWidget(nullptr);
    const double scale = DPIinfo::getInstance()->getDPI();
    // Columns without a header item return null and are skipped.
    for (int column = 0; column < 4; ++column) {
        if (QTableWidgetItem* item = tableWidget->horizontalHeaderItem(column)) {
            item->setTextAlignment(Qt::AlignVCenter);
        }
    }

    // The table hides its own header; this one shows the same model and
    // runs a little wider over the scroll bar's column.
    columnHeader_ = new QHeaderView(Qt::Horizontal);
    columnHeader_->setObjectName("columnHeader");
    // Sharing the model gives this header the table's section titles.
    columnHeader_->setModel(tableWidget->model());
    columnHeader_->setSectionResizeMode(QHeaderView::Fixed);
    columnHeader_->setSectionsClickable(false);
    for (int column = 0; column < 3; ++column) {
        // Columns 0 to 2 match TableWidget::kColumnWidths, so the header lines up over the table's
        // cells.
        columnHeader_->resizeSection(column, logicalPx(TableWidget::kColumnWidths[column]));
    }
    // The last section gets 10 times the screen factor added before conversion, for example 15 at
    // a factor of 1.5.
    columnHeader_->resizeSection(3, logicalPx(TableWidget::kColumnWidths[3] + 10 * scale));
    columnHeader_->setStyleSheet(scaledStyle(kStyleColumnHeader));
    columnHeader_->setFixedHeight(logicalPx(30));

    // The model is parented to the page and the bar to the panel, so each is deleted with its
    // parent.
    pagingModel = new PagingModel(kRowsPerPage, this);
    pagingBar_ = new PagingBar(pagingModel, panel);
    pagingBar_->setBtnClickable(false);

    auto* layout = new QVBoxLayout(panel);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(columnHeader_);
    // Stretch 1 gives the table all spare height; the header, rules and paging bar keep their own
    // heights.
    layout->addWidget(tableWidget, 1);
    layout->addWidget(&upperLine);
    layout->addWidget(pagingBar_);
    layout->addWidget(&lowerLine);
    return panel;
}

QHBoxLayout* BrowserWidget::buildBottomRow()
{
    calendarBtn = new CalendarBtn(11);
    calendarBtn->setFixedSize(logicalPx(48), logicalPx(48));
    versionBar_ = new VersionBar;

    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(boxAround(calendarBtn, "calendarwidget", kCalendarBoxStyle));
    // A 5 pixel gap, not scaled.
    row->addSpacing(5);
    row->addWidget(boxAround(versionBar_, "versionbarwidget", kVersionBoxStyle));
    return row;
}

void BrowserWidget::connectSignals()
{
    GlobalConnector* bus = GlobalConnector::getInstance();
    // Three page signals are forwarded straight to the bus signals of the same name.
    connect(this, SIGNAL(sigOpenDB(QString)), bus, SIGNAL(sigOpenDB(QString)));
    connect(this, SIGNAL(sigUpdatePath(QString)), bus, SIGNAL(sigUpdatePath(QString)));
    connect(this, SIGNAL(sigCopyTo(QStringList, QString)), bus, SIGNAL(sigCopyTo(QStringList, QString)));

    connect(bus, SIGNAL(sigSetCopyButtonClickable(bool)), this, SLOT(slotSetCopyButton(bool)));
    connect(bus, SIGNAL(sigSetTypeButtons(QString)), this, SLOT(slotSetTypeButtons(QString)));
    connect(bus, SIGNAL(sigSetCloudAccount(QString)), this, SLOT(slotSetCloudAccont(QString)));
    connect(bus, SIGNAL(sigPathChanged(DataEntry)), this, SLOT(slotHistoryChanged(DataEntry)));
    connect(browseLocalBtn, SIGNAL(clicked(bool)), this, SLOT(slotOpenDB()));
    // Here both arguments are taken; the welcome page connects the same signal with only the
    // first.
    connect(bus, SIGNAL(sigOpenDBDone(bool, bool)), this, SLOT(slotOpenDBDone(bool, bool)));
    connect(copyBtn, SIGNAL(clicked(bool)), this, SLOT(slotRequestCopyTo()));
    connect(backBtn, SIGNAL(clicked(bool)), this, SLOT(slotPrevBtnClicked()));
    connect(forwardBtn, SIGNAL(clicked(bool)), this, SLOT(slotNextBtnClicked()));
    connect(bus, SIGNAL(sigVersionChanged(DataEntry)), this, SLOT(slotVersionChanged()));
    connect(aboutBtn, SIGNAL(clicked(bool)), this, SLOT(slotAbout()));
    // The welcome page's info and help buttons raise these bus signals, so they end here too and
    // come out as the page's sigShowAbout and sigShowHelp.
    connect(bus, SIGNAL(sigAboutBtnPressed()), this, SLOT(slotAbout()));
    connect(helpBtn, SIGNAL(clicked(bool)), this, SLOT(slotHelp()));
    connect(bus, SIGNAL(sigHelpBtnPressed()), this, SLOT(slotHelp()));

    // Every copy the controller approves runs through this page's manager.
    connect(bus, SIGNAL(sigCopyFile(QString, BackupFile, bool)), copyManager_.get(),
            SLOT(slotProcessCopy(QString, BackupFile, bool)));

    // Choosing the other source in a menu raises the bus signals the welcome page listens to, so
    // the welcome page's file dialog or sign-in runs.
    connect(localToCloudAction, SIGNAL(triggered()), bus, SIGNAL(sigCloudBtnPressed()));
    connect(cloudToLocalAction, SIGNAL(triggered()), bus, SIGNAL(sigBtnPressed()));
    connect(logoutAction, SIGNAL(triggered()), bus, SIGNAL(sigLogoutBtnPressed()));
    // Browse-another for the cloud goes to the bus instead of to a slot of this page.
    connect(browseCloudBtn, SIGNAL(clicked(bool)), bus, SIGNAL(sigBrowseCloudBtnPressed()));
}

void BrowserWidget::slotSetCopyButton(bool clickable)
{
    // The button is hidden from the start, so this changes only its enabled state.
    copyBtn->setEnabled(clickable);
}

void BrowserWidget::slotSetTypeButtons(QString type)
{
    // Only the exact string "local" picks the local set. Any other value, empty included, shows
    // the cloud buttons and the account button.
    const bool local = type == QLatin1String("local");
    localSourceBtn->setVisible(local);
    browseLocalBtn->setVisible(local);
    cloudSourceBtn->setVisible(!local);
    browseCloudBtn->setVisible(!local);
    accountBtn->setVisible(!local);
}

void BrowserWidget::slotSetCloudAccont(QString account)
{
    // Elided on the right to 180 unscaled pixels in the action's font, so a long account name ends
    // in an ellipsis instead of widening the menu.
    accountAction->setText(QFontMetrics(accountAction->font()).elidedText(account, Qt::ElideRight, kAccountWidth));
}

void BrowserWidget::slotHistoryChanged(DataEntry entry)
{
    // The buttons are refreshed only when visit returns true.
    if (history_.visit(entry.fileResult.path)) {
        showHistoryButtons();
    }
}

void BrowserWidget::slotPrevBtnClicked()
{
    // When back fails, the buttons and the path stay as they are.
    if (!history_.back()) {
        return;
    }
    showHistoryButtons();
    // The buttons are updated before the new current path goes out on the bus.
    emit sigUpdatePath(history_.current());
}

void BrowserWidget::slotNextBtnClicked()
{
    if (!history_.forward()) {
        return;
    }
    showHistoryButtons();
    // Mirror of slotPrevBtnClicked in the other direction.
    emit sigUpdatePath(history_.current());
}

void BrowserWidget::slotVersionChanged()
{
    // The same folder may not exist in another version: the walk starts over.
    history_.clear();
    showHistoryButtons();
}

void BrowserWidget::showHistoryButtons()
{
    backBtn->setEnabled(history_.canGoBack());
    forwardBtn->setEnabled(history_.canGoForward());
}

void BrowserWidget::slotOpenDB()
{
    const QString path = askLocalTargetPath(this);
    // Uses the same dialog as the welcome page; an empty answer sends nothing, and the page does
    // not change by itself.
    if (!path.isEmpty()) {
        emit sigOpenDB(path);
    }
}

void BrowserWidget::slotOpenDBDone(bool valid, bool encrypted)
{
    // An invalid target leaves the filter as it was.
    if (!valid) {
        return;
    }
    // The filter is cleared first, then told whether the new target is encrypted.
    filterBar_->clear();
    filterBar_->setEncrypted(encrypted);
}

void BrowserWidget::slotRequestCopyTo()
{
    QString name;
    QString folder;
    // A false answer from the table sends nothing. A true one sends the single name as a
    // one-element list with its folder.
    if (tableWidget->chooseCopyDestination(name, folder)) {
        emit sigCopyTo(QStringList(name), folder);
    }
}

void BrowserWidget::slotAbout()
{
    emit sigShowAbout();
}

void BrowserWidget::slotHelp()
{
    emit sigShowHelp();
}

void BrowserWidget::dragEnterEvent(QDragEnterEvent* event)
{
    // Only drags carrying DragMimeData are taken; any other drag goes to QWidget's handler.
    if (qobject_cast<const DragMimeData*>(event->mimeData()) == nullptr) {
        QWidget::dragEnterEvent(event);
        return;
    }
    event->acceptProposedAction();
    // A drop back onto the page itself must not start a copy.
    DragManager::getInstance()->setDragAvailable(false);
}

void BrowserWidget::dragLeaveEvent(QDragLeaveEvent* event)
{
    // Leaving the page turns drags back on, undoing the setDragAvailable(false) in dragEnterEvent.
    DragManager::getInstance()->setDragAvailable(true);
    QWidget::dragLeaveEvent(event);
}
