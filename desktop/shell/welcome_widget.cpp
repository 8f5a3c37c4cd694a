/*
 * Builds the start page in three fixed-height rows and ties it to the GlobalConnector bus. A local
 * target goes from the file dialog out as sigOpenDB, and when sigOpenDBDone reports it valid the
 * stack switches to page 1. The cloud way starts the sign-in window and masks the main window.
 * slotCloudAuthDone parses the answer and sends the credentials round the bus to
 * slotLaunchTargetWizard, which has the portal check them and runs the wizard modally. A failed
 * launch or an unreadable answer unmasks through cloudFailed, and a finished wizard unmasks when
 * it is destroyed.
 */
#include "desktop/shell/welcome_widget.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "base/error_code.h"
#include "base/logging.h"
#include "desktop/api/backup_api.h"
#include "desktop/shell/cloud_wizard.h"
#include "desktop/shell/core/error_messages.h"
#include "desktop/shell/core/global_connector.h"
#include "desktop/shell/login_view.h"
#include "desktop/shell/sign_in_answer.h"
#include "desktop/widgets/kit/custom_shadow_effect.h"
#include "desktop/widgets/kit/dpi_info.h"
#include "desktop/widgets/kit/ovre_icon_button.h"
#include "desktop/widgets/kit/strtable.h"
#include "desktop/widgets/local_target_choice.h"

namespace {

// Passed to StrTable::LoadStrWordWrap as the wrap width of the cloud button's label.
const unsigned long kCloudWrapWidth = 40;
// Built-in style sheet ids handed to DPIinfo::getOrigStyleSheet for the two big buttons.
const int kLocalStyle = 21;
const int kCloudStyle = 22;
const int kWizardWidth = 650;
const int kWizardHeight = 491;

int scaled(int logical)
{
    // Logical pixels times the screen factor, truncated toward zero: 30 at a factor of 1.5 gives
    // 45.
    return static_cast<int>(logical * DPIinfo::getInstance()->getDPI());
}

QString scaledSheet(const QString& sheet)
{
    return DPIinfo::getInstance()->getScaledStyleSheet(sheet);
}

// One row of the page: a plain widget of fixed height with a centred row.
QWidget* row(int height, QHBoxLayout*& layout)
{
    // The row widget has no parent here and gets one when the caller adds it to mainLayout. The
    // row's layout is handed back through the reference parameter.
    auto* widget = new QWidget();
    layout = new QHBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setAlignment(Qt::AlignCenter);
    widget->setFixedHeight(scaled(height));
    return widget;
}

OvreIconButton* iconButton(int normal, int disabled, int pressed, int hover)
{
    auto* button = new OvreIconButton(normal);
    button->setDisableIcon(disabled);
    button->setPressIcon(pressed);
    button->setHoverIcon(hover);
    return button;
}

void addShadow(QWidget* widget)
{
    // The effect is created as a child of the widget, and setGraphicsEffect makes the widget own
    // it.
    auto* shadow = new CustomShadowEffect(widget);
    shadow->setBlurRadius(20.0);
    shadow->setDistance(6.0);
    shadow->setColor(QColor(0, 0, 0, 30));
    widget->setGraphicsEffect(shadow);
}

QPushButton* bigButton(const QString& text, int style)
{
    auto* button = new QPushButton(text);
    button->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    button->setStyleSheet(scaledSheet(DPIinfo::getInstance()->getOrigStyleSheet(style, 0)));
    addShadow(button);
    return button;
}

}  // namespace

// Members are built in declaration order, so mainLayout takes this page as parent first. The
// labels and buttons start without a parent and are adopted when buildRows puts them into layouts.
// The launcher has no Qt parent; the unique_ptr deletes it.
WelcomeWidget::WelcomeWidget(QWidget* parent)
    : QWidget(parent),
      mainLayout(new QVBoxLayout(this)),
      titleLabel(new QLabel()),
      descriptionLabel(new QLabel()),
      localBtn(bigButton(StrTable::LoadStr(kStrBrowseLocalButton), kLocalStyle)),
      cloudBtn(bigButton(StrTable::LoadStrWordWrap(kStrBrowseCloudButton, kCloudWrapWidth), kCloudStyle)),
      infoBtn(iconButton(32, 33, 34, 35)),
      helpBtn(iconButton(39, 41, 40, 42)),
      loginLauncher_(std::make_unique<LoginAppLancher>(nullptr))
{
    buildRows();
    connectAll();
}

WelcomeWidget::~WelcomeWidget() = default;

void WelcomeWidget::buildRows()
{
    mainLayout->setContentsMargins(scaled(30), scaled(16), scaled(18), scaled(18));
    mainLayout->setSpacing(0);
    mainLayout->setAlignment(Qt::AlignTop);

    QHBoxLayout* titleRow = nullptr;
    mainLayout->addWidget(row(50, titleRow));
    titleRow->setAlignment(Qt::AlignTop);
    titleRow->setSpacing(scaled(6));
    titleLabel->setTextFormat(Qt::RichText);
    // The text is HTML-escaped before it goes into the rich-text paragraph, so markup characters
    // in a translation show literally.
    titleLabel->setText(QStringLiteral("<p style=\"line-height:32px;\"><b>") +
                        StrTable::LoadStr(kStrWelcomeTitle).toHtmlEscaped() + QStringLiteral("</b></p>"));
    titleLabel->setAlignment(Qt::AlignLeft);
    titleLabel->setStyleSheet(scaledSheet(QStringLiteral("font-size: 22px; color: #505A64;padding-top:8px;")));
    titleLabel->setFixedWidth(scaled(864));
    titleRow->addWidget(titleLabel);
    titleRow->addWidget(helpBtn);
    titleRow->addWidget(infoBtn);

    QHBoxLayout* descriptionRow = nullptr;
    mainLayout->addWidget(row(158, descriptionRow));
    descriptionRow->setAlignment(Qt::AlignTop);
    descriptionLabel->setTextFormat(Qt::RichText);
    descriptionLabel->setText(QStringLiteral("<p style=\"line-height:24px\">") +
                              StrTable::LoadStr(kStrWelcomeDescription).toHtmlEscaped() + QStringLiteral("</p>"));
    descriptionLabel->setWordWrap(true);
    descriptionLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    descriptionLabel->setStyleSheet(scaledSheet(QStringLiteral("font-size: 13px; color: #505A64;")));
    descriptionLabel->setFixedWidth(scaled(832));
    descriptionRow->addWidget(descriptionLabel);

    QHBoxLayout* buttonRow = nullptr;
    mainLayout->addWidget(row(348, buttonRow));
    buttonRow->setSpacing(scaled(48));
    buttonRow->addWidget(localBtn);
    buttonRow->addWidget(cloudBtn);
}

void WelcomeWidget::connectAll()
{
    GlobalConnector* bus = GlobalConnector::getInstance();
    // The info and help buttons only raise bus signals. The browse page's slotAbout and slotHelp,
    // connected to the same bus signals, answer them.
    connect(infoBtn, SIGNAL(clicked(bool)), bus, SIGNAL(sigAboutBtnPressed()));
    connect(helpBtn, SIGNAL(clicked(bool)), bus, SIGNAL(sigHelpBtnPressed()));
    connect(localBtn, SIGNAL(clicked(bool)), this, SLOT(slotBtnPressed()));
    connect(cloudBtn, SIGNAL(clicked(bool)), this, SLOT(slotCloudBtnPressed()));
    connect(bus, SIGNAL(sigLaunchTargetWizard(AuthInfo)), this, SLOT(slotLaunchTargetWizard(AuthInfo)));
    // The slot takes only the first argument, the valid flag; Qt drops the encrypted flag, which
    // the browse page's slotOpenDBDone uses.
    connect(bus, SIGNAL(sigOpenDBDone(bool, bool)), this, SLOT(slotOpenDBDone(bool)));
    // The browse page's source menus raise these bus signals, so switching source there runs the
    // same dialog and sign-in as the buttons here.
    connect(bus, SIGNAL(sigBtnPressed()), this, SLOT(slotBtnPressed()));
    connect(bus, SIGNAL(sigCloudBtnPressed()), this, SLOT(slotCloudBtnPressed()));
    connect(this, SIGNAL(sigChangeStackedWidget(int)), bus, SIGNAL(sigChangeStackedWidget(int)));
    connect(this, SIGNAL(sigOpenDB(QString)), bus, SIGNAL(sigOpenDB(QString)));
    connect(this, SIGNAL(sigRaiseError(QString, int)), bus, SIGNAL(sigRaiseError(QString, int)));
    // Re-emitted on the bus, which is connected back to slotLaunchTargetWizard, so the wizard
    // always starts from the bus signal.
    connect(this, SIGNAL(sigLaunchTargetWizard(AuthInfo)), bus, SIGNAL(sigLaunchTargetWizard(AuthInfo)));
    connect(loginLauncher_.get(), SIGNAL(authDone(QString)), this, SLOT(slotCloudAuthDone(QString)));
}

void WelcomeWidget::slotBtnPressed()
{
    const QString path = askLocalTargetPath(this);
    if (path.isEmpty()) {
        return;
    }
    emit sigOpenDB(path);
}

void WelcomeWidget::slotOpenDBDone(bool valid)
{
    // Only a valid target switches to stacked page 1; otherwise the stack is left alone.
    if (valid) {
        emit sigChangeStackedWidget(1);
    }
}

void WelcomeWidget::slotCloudBtnPressed()
{
    if (!loginLauncher_->createLoginApp()) {
        // No sign-in window came up: nothing would ever take the mask down.
        cloudFailed(getErrorString(OVRE::Backup::ERR_GENERAL), static_cast<int>(OVRE::Backup::ERR_GENERAL));
        return;
    }
    emit GlobalConnector::getInstance()->sigMaskWindow();
}

void WelcomeWidget::slotCloudAuthDone(QString resp)
{
    AuthInfo auth;
    QString why;
    // On an unreadable answer the reason goes only to the log, and the user sees the generic
    // invalid-parameter message.
    if (!parseSignInAnswer(resp, auth, why)) {
        OVRE_LOG_ERR("%s", why.toUtf8().constData());
        cloudFailed(getErrorString(OVRE::Backup::ERR_INVALID_PARAM), static_cast<int>(OVRE::Backup::ERR_INVALID_PARAM));
        return;
    }
    emit sigLaunchTargetWizard(auth);
}

void WelcomeWidget::slotLaunchTargetWizard(AuthInfo auth_info)
{
    // Declared first so that it goes last, after the wizard.
    BackupApi portal(auth_info, nullptr);
    if (!portal.checkAndAuth()) {
        const OVRE::Backup::ErrorCode code = OVRE::Backup::getError();
        emit sigRaiseError(getErrorString(code), static_cast<int>(code));
        return;
    }
    // The wizard lives on this stack frame. exec blocks until it closes, and returning destroys
    // it; its destroyed signal then drops the mask.
    CloudWizard wizard(this, auth_info);
    wizard.resize(kWizardWidth, kWizardHeight);
    connect(&wizard, SIGNAL(destroyed()), GlobalConnector::getInstance(), SIGNAL(sigUnMaskWindow()));
    wizard.exec();
}

void WelcomeWidget::cloudFailed(const QString& text, int error_code)
{
    emit GlobalConnector::getInstance()->sigUnMaskWindow();
    emit sigRaiseError(text, error_code);
}
