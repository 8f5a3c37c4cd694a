/*
 * Builds the about dialog as a centred vertical column: logo, program name, description, version
 * line, a separator, the terms and privacy links side by side, and the notice line. Every text
 * goes through paragraph, which wraps it in a styled rich-text paragraph, and lengths go through
 * logicalPx so they follow the screen's scale.
 */
#include "desktop/shell/about_window.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "desktop/shell/dialog_frame.h"
#include "desktop/widgets/kit/dpi_info.h"
#include "desktop/widgets/kit/strtable.h"
#include "desktop/widgets/logical_size.h"

// Filled into the kStrAboutVersion text when the dialog is built.
const char AboutWindow::kVersion[] = "3.0.1-0156";
const char AboutWindow::kNoticeYear[] = "2023";

namespace {

const int kLogoImage = 64;

const char kSite[] = "https://www.ovrelle.com";
const char kTermsPath[] = "/en-global/company/legal";
const char kPrivacyPath[] = "/en-global/company/legal/privacy";

const char kLinkStyle[] = "font-family: Roboto-Regular; font-size: 13px; color: #1574E8; line-height: 20px;";

// The paragraph's sizes follow the screen's scale as the main window's do.
QLabel* paragraph(const QString& style, const QString& html)
{
    auto* label = new QLabel();
    label->setTextFormat(Qt::RichText);
    // The html is inserted as it is, so callers escape any table text themselves before passing
    // it.
    label->setText(QStringLiteral("<p style=\"") + scaledSheet(style) + QStringLiteral("\">") + html +
                   QStringLiteral("</p>"));
    return label;
}

// The link text is HTML-escaped, the href is the site plus the given path, and
// setOpenExternalLinks lets a click open the address outside the dialog.
QLabel* link(const QString& path, StrEntry entry)
{
    QLabel* label = paragraph(QLatin1String(kLinkStyle), QStringLiteral("<a href=\"") + QLatin1String(kSite) + path +
                                                             QStringLiteral("\">") +
                                                             StrTable::LoadStr(entry).toHtmlEscaped() +
                                                             QStringLiteral("</a>"));
    label->setOpenExternalLinks(true);
    return label;
}

}  // namespace

// Has no parent and is not modal, so it does not block other windows.
AboutWindow::AboutWindow() : QDialog(nullptr)
{
    setUpShellDialog(this);
    setWindowModality(Qt::NonModal);
    setStyleSheet(DPIinfo::getInstance()->getScaledStyleSheet(QStringLiteral("color: #505A64; background-color: white")));
    resize(logicalPx(460), logicalPx(230));

    auto* layout = new QVBoxLayout(this);
    layout->setAlignment(Qt::AlignCenter);
    layout->addSpacing(logicalPx(26));

    auto* logo = new QLabel();
    logo->setPixmap(DPIinfo::getInstance()->getScaledPixmap(kLogoImage));
    layout->addWidget(logo, 0, Qt::AlignHCenter);
    layout->addSpacing(logicalPx(10));

    layout->addWidget(
        paragraph(QStringLiteral("font-family:Roboto-Medium; font-size:20px; color: #323C46; line-height: 28px;"),
                  QStringLiteral("<b>") + StrTable::LoadStr(kStrAppName).toHtmlEscaped() + QStringLiteral("</b>")),
        0, Qt::AlignHCenter);
    layout->addWidget(paragraph(QStringLiteral(
                                    "font-family:Roboto-Regular; font-size:14px; color: #323C46; line-height: 24px;"),
                                StrTable::LoadStr(kStrAboutDescription).toHtmlEscaped()),
                      0, Qt::AlignHCenter);
    layout->addWidget(paragraph(QStringLiteral("font-family:Roboto-Regular; font-size:13px; color: "
                                               "rgba(50,60,70,0.60); line-height: 20px;"),
                                StrTable::LoadStr(kStrAboutVersion).arg(QLatin1String(kVersion)).toHtmlEscaped()),
                      0, Qt::AlignHCenter);
    layout->addSpacing(logicalPx(14));

    auto* line = new QFrame();
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    layout->addWidget(line);

    auto* links = new QHBoxLayout();
    links->setAlignment(Qt::AlignCenter);
    links->setSpacing(logicalPx(20));
    links->addWidget(link(QLatin1String(kTermsPath), kStrTermsOfService));
    links->addWidget(link(QLatin1String(kPrivacyPath), kStrPrivacyStatement));
    layout->addLayout(links);

    layout->addWidget(
        paragraph(QStringLiteral("font-family: Roboto-Regular; font-size: 13px; color: "
                                 "rgba(50,60,70,0.40); line-height: 20px;"),
                  StrTable::LoadStr(kStrCopyrightNotice).arg(QLatin1String(kNoticeYear)).toHtmlEscaped()),
        0, Qt::AlignHCenter);
    layout->addSpacing(logicalPx(18));
}
