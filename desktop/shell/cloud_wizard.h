/*
 * Declares a one-page target wizard and the item delegate that draws its rows. The page keeps the
 * account it was built with and the target it ends up with, and fills its list widget from a list
 * of targets. It reports through signals: the chosen pair, a hide request, an error text and a
 * page-setup failure flag. The wizard holds that page and offers slots with the same shapes as the
 * last three signals, and it keeps the setup-failure flag.
 */
#pragma once
// The one-page wizard that lists a cloud account's backup targets and sends
// the user's pick out on the bus.

#include <QListWidget>
#include <QStyledItemDelegate>
#include <QWizard>
#include <QWizardPage>

#include "desktop/api/auth_info.h"
#include "desktop/api/target_info.h"
#include "base/error_code.h"

class OvreMessageSheet;

// Item data of one row.
enum TargetRole : int {
    // Offsets from Qt::UserRole, the first role Qt leaves to applications, so these row values
    // never collide with Qt's own display or decoration roles.
    kTargetTitleRole = Qt::UserRole + 100,
    kTargetDetailRole = Qt::UserRole + 101,
    kTargetIconRole = Qt::UserRole + 102,
    kTargetNameRole = Qt::UserRole + 104,
};

class TargetDelegate : public QStyledItemDelegate {
public:
    explicit TargetDelegate(QObject* parent);
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

class TargetWizardPage : public QWizardPage {
    Q_OBJECT

public:
    TargetWizardPage(QWidget* parent, AuthInfo auth);
    void initializePage() override;
    bool validatePage() override;
    // Returns the pointer as it stands, so it is null until the page has set it.
    QListWidget* targetList() const { return m_targetListWidget; }

signals:
    void sigTargetSelected(AuthInfo auth_info, TargetInfo target_info);
    void sigHide();
    void sigError(QString error_string);
    void sigSetPageInitError(bool bl_err);

private:
    // Turns a backup error code into the page's error reporting.
    void reportError(OVRE::Backup::ErrorCode code);
    void fillList(const QList<TargetInfo>& targets);

    AuthInfo m_authInfo;
    TargetInfo m_targetInfo;
    QListWidget* m_targetListWidget = nullptr;
};

class CloudWizard : public QWizard {
    Q_OBJECT

public:
    CloudWizard(QWidget* parent, AuthInfo auth);
    TargetWizardPage* targetPage() const { return page; }

public slots:
    void slotHide();
    void slotSetPageInitError(bool bl_err);
    void slotError(QString error_string);

private:
    void setUpButtons();
    void setUpBanner();

    // The single page this wizard holds; null until the constructor sets it.
    TargetWizardPage* page = nullptr;
    // The last value handed to slotSetPageInitError; false until then.
    bool pageInitError = false;
};
