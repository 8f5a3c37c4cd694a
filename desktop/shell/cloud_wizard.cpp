/*
 * Shows a one-page wizard that lists the cloud account's backup targets and lets the user pick
 * one. The page loads the targets through BackupRepo when it is shown, and TargetDelegate draws
 * each row from data roles set by fillList. On a valid pick the page emits sigHide, which hides
 * the wizard, and then sigTargetSelected, which reaches GlobalConnector. Errors travel by signal
 * to the wizard's slotError, which shows a modal message sheet over a mask, and load failures set
 * pageInitError.
 */
#include "desktop/shell/cloud_wizard.h"

#include <QAbstractButton>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QVBoxLayout>

#include "base/logging.h"
#include "desktop/api/backup_repo.h"
#include "desktop/shell/core/error_messages.h"
#include "desktop/shell/core/global_connector.h"
#include "desktop/shell/target_lines.h"
#include "desktop/widgets/kit/dpi_info.h"
#include "desktop/widgets/kit/ovre_mask.h"
#include "desktop/widgets/kit/ovre_message_sheet.h"
#include "desktop/widgets/kit/strtable.h"

namespace {

const int kPrimaryButtonStyle = 2;
const int kSecondaryButtonStyle = 3;
const int kWizardWidth = 650;
const int kBannerHeight = 112;
const int kBackgroundHeight = 450;
const int kRowWidth = 580;
const int kRowHeight = 70;
const int kTextLeft = 80;
const int kDetailTop = 38;
const int kTitleTop = 16;
const int kIconLeft = 32;
const int kIconTop = 10;
const int kBoldWeight = 75;

const char kListStyle[] =
    "QListWidget{show-decoration-selected: 1;outline: 0; border-style:none;}"
    "QListWidget::Item{background:#FFFFFF;border-style:none;border-top: 1px solid rgba(60, 110, 145, 0.1);}"
    "QListWidget::Item:hover{background:#F3FAFF;border-style:none;}"
    "QListWidget::item:selected{background:#E7F5FF;border-style:none;}";

// Normal, hover and selected images, so the radio shows its dot once a row is selected.
QIcon radioIcon()
{
    QIcon icon;
    icon.addFile(QStringLiteral(":images/radio_button_normal.png"), QSize(), QIcon::Normal, QIcon::Off);
    icon.addFile(QStringLiteral(":images/radio_button_hover.png"), QSize(), QIcon::Active, QIcon::Off);
    icon.addFile(QStringLiteral(":images/radio_button_dot_normal.png"), QSize(), QIcon::Selected, QIcon::Off);
    return icon;
}

}  // namespace

TargetDelegate::TargetDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

// The base paint draws the row background and the radio decoration first; the task icon, detail
// line and bold title are drawn over it. For a 32×32 icon the pixmap lands at left + 16 + 32 =
// left + 48 and top + 16 + 10 = top + 26. Both text lines start 80 px in, the title at top + 16
// and the detail at top + 38.
void TargetDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyledItemDelegate::paint(painter, option, index);
    painter->save();
    const QRect r = option.rect;
    const QIcon icon = index.data(kTargetIconRole).value<QIcon>();
    const QSize size = icon.actualSize(option.decorationSize, QIcon::Normal, QIcon::Off);
    painter->drawPixmap(r.left() + size.width() / 2 + kIconLeft, r.top() + size.height() / 2 + kIconTop,
                        icon.pixmap(size));
    painter->drawText(QRect(r.left() + kTextLeft, r.top() + kDetailTop, r.width() - kTextLeft, r.height() - kDetailTop),
                      index.data(kTargetDetailRole).toString(), QTextOption());
    QFont bold;
    bold.setWeight(kBoldWeight);
    painter->setFont(bold);
    painter->drawText(QRect(r.left() + kTextLeft, r.top() + kTitleTop, r.width() - kTextLeft, r.height() - kTitleTop),
                      index.data(kTargetTitleRole).toString(), QTextOption());
    painter->restore();
}

// Every row is a fixed 580×70, whatever the style option or index.
QSize TargetDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    return {kRowWidth, kRowHeight};
}

TargetWizardPage::TargetWizardPage(QWidget* parent, AuthInfo auth) : QWizardPage(parent), m_authInfo(std::move(auth))
{
    setTitle(QStringLiteral("<br><div style=\"color:white;font-size:18px;\">%1</div>")
                 .arg(StrTable::LoadStr(kStrSelectTask)));
    setSubTitle(QStringLiteral(" "));
    // sigTargetSelected is relayed to GlobalConnector. The other two signals connect by name to
    // slots on the parent, so the parent must define slotError and slotSetPageInitError, as
    // CloudWizard does.
    connect(this, SIGNAL(sigTargetSelected(AuthInfo, TargetInfo)), GlobalConnector::getInstance(),
            SIGNAL(sigTargetSelected(AuthInfo, TargetInfo)));
    connect(this, SIGNAL(sigError(QString)), parent, SLOT(slotError(QString)));
    connect(this, SIGNAL(sigSetPageInitError(bool)), parent, SLOT(slotSetPageInitError(bool)));
}

void TargetWizardPage::initializePage()
{
    auto* box = new QVBoxLayout(this);
    QList<TargetInfo> targets;
    BackupRepo repo(m_authInfo);
    // On failure the page emits sigSetPageInitError(true) and returns before any list widget is
    // made.
    if (!repo.listTarget(targets)) {
        OVRE_LOG_ERR("%s:%d list target info failed [%d]", __FILE__, __LINE__,
                       static_cast<int>(OVRE::Backup::getError()));
        emit sigSetPageInitError(true);
        return;
    }
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    m_targetListWidget = new QListWidget(this);
    fillList(targets);
    m_targetListWidget->setStyleSheet(DPIinfo::getInstance()->getScaledStyleSheet(QString::fromLatin1(kListStyle)));
    m_targetListWidget->setItemDelegate(new TargetDelegate(m_targetListWidget));
    box->addWidget(m_targetListWidget);
    emit sigSetPageInitError(false);
}

void TargetWizardPage::fillList(const QList<TargetInfo>& targets)
{
    const QIcon task(QStringLiteral(":images/icon_tasklist.png"));
    const QIcon radio = radioIcon();
    for (const TargetInfo& target : targets) {
        // Created without a list; addItem hands the item to the list widget.
        auto* item = new QListWidgetItem(nullptr, 0);
        item->setData(kTargetNameRole, target.targetName);
        item->setData(kTargetTitleRole, targetTitleLine(target));
        item->setData(kTargetDetailRole, targetDetailLine(target));
        item->setData(kTargetIconRole, task);
        item->setData(Qt::DecorationRole, radio);
        m_targetListWidget->addItem(item);
    }
}

bool TargetWizardPage::validatePage()
{
    if (!m_targetListWidget) {
        OVRE_LOG_ERR("%s:%d m_targetListWidget is empty", __FILE__, __LINE__);
        reportError(OVRE::Backup::ERR_GENERAL);
        return false;
    }
    const QList<QListWidgetItem*> picked = m_targetListWidget->selectedItems();
    // Exactly one selected row is required; none or several show the "no task selected" text.
    if (picked.size() != 1) {
        OVRE_LOG_ERR("%s:%d need select one target", __FILE__, __LINE__);
        emit sigError(StrTable::LoadStr(kStrErrNoTaskSelected));
        return false;
    }
    m_targetInfo = TargetInfo();
    // Only targetName is filled in; the other TargetInfo fields stay at their defaults.
    m_targetInfo.targetName = picked.front()->data(kTargetNameRole).toString();
    // The wizard is hidden before the selection goes out.
    emit sigHide();
    emit sigTargetSelected(m_authInfo, m_targetInfo);
    return true;
}

void TargetWizardPage::reportError(OVRE::Backup::ErrorCode code)
{
    emit sigError(getErrorString(code));
}

CloudWizard::CloudWizard(QWidget* parent, AuthInfo auth) : QWizard(parent)
{
    // The wizard is passed as the page's parent, so the page's error signals reach this wizard's
    // slots.
    page = new TargetWizardPage(this, std::move(auth));
    addPage(page);
    setWindowTitle(StrTable::LoadStr(kStrCloudWizardTitle));
    setWizardStyle(QWizard::ModernStyle);
    setTitleFormat(Qt::RichText);
    setSubTitleFormat(Qt::RichText);
    setUpButtons();
    setUpBanner();
    connect(page, SIGNAL(sigHide()), this, SLOT(slotHide()));
}

void CloudWizard::setUpButtons()
{
    setButtonLayout({QWizard::Stretch, QWizard::NextButton, QWizard::FinishButton, QWizard::CancelButton});
    button(QWizard::FinishButton)->setStyleSheet(DPIinfo::getInstance()->getOrigStyleSheet(kPrimaryButtonStyle, 0));
    setButtonText(QWizard::FinishButton, StrTable::LoadStr(kStrApply));
    button(QWizard::CancelButton)->setStyleSheet(DPIinfo::getInstance()->getOrigStyleSheet(kSecondaryButtonStyle, 0));
    setButtonText(QWizard::CancelButton, StrTable::LoadStr(kStrWizardCancel));
}

void CloudWizard::setUpBanner()
{
    // The background is scaled to fit 650×450 with its aspect ratio kept, and its top 112 rows
    // become the banner.
    const QPixmap background = QPixmap(QStringLiteral(":/images/wizard_bkg_h.png"))
                                   .scaled(kWizardWidth, kBackgroundHeight, Qt::KeepAspectRatio, Qt::FastTransformation);
    setPixmap(QWizard::BannerPixmap, background.copy(0, 0, kWizardWidth, kBannerHeight));
}

void CloudWizard::slotHide()
{
    hide();
}

void CloudWizard::slotSetPageInitError(bool bl_err)
{
    pageInitError = bl_err;
}

void CloudWizard::slotError(QString error_string)
{
    // exec blocks until the sheet is closed, and the sheet is deleted right after it returns.
    auto* sheet = new OvreMessageSheet(OvreMessageSheet::TypeError, error_string, this);
    OvreMask::createMask(sheet, window());
    sheet->exec();
    delete sheet;
}
