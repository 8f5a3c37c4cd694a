/*
 * Gives the sheets' label its link handling and its height cap, and builds the paragraph markup
 * their texts use. sheetParagraph wraps a body and passes it through scaledMarkup, which sends
 * each tag to DPIinfo for scaling. followLinks connects linkActivated to a handler that falls back
 * to withLinkShownAs when the desktop cannot open a local file.
 */
#include "desktop/widgets/kit/message_label.h"

#include <QDesktopServices>
#include <QRegularExpression>
#include <QUrl>

#include "desktop/widgets/kit/dpi_info.h"

namespace {

// Scales the lengths inside tags only; text between tags is copied unchanged.
QString scaledMarkup(const QString& richText)
{
    const DPIinfo* info = DPIinfo::getInstance();
    QString result;
    int copied = 0;
    for (;;) {
        // Each pass copies the plain text before the next tag, then the scaled tag. A '<' with no
        // later '>' ends the loop, and the rest is copied unchanged.
        const int open = richText.indexOf(QLatin1Char('<'), copied);
        if (open < 0) {
            break;
        }
        const int close = richText.indexOf(QLatin1Char('>'), open);
        if (close < 0) {
            break;
        }
        result += richText.midRef(copied, open - copied);
        result += info->getScaledStyleSheet(richText.mid(open, close + 1 - open));
        copied = close + 1;
    }
    result += richText.midRef(copied);
    return result;
}

// `richText` with the anchor whose href is `link` replaced by its own word and
// `shown`, as text: "Log: /home/me/.log/varnel.log".
QString withLinkShownAs(const QString& richText, const QString& link, const QString& shown)
{
    // The link is matched in its HTML-escaped form, as it stands in the markup, inside either
    // quote kind. Capture 1 is the quote and capture 2 is the anchor's text.
    const QRegularExpression anchor(QStringLiteral("<a [^>]*href=([\"'])") +
                                    QRegularExpression::escape(link.toHtmlEscaped()) +
                                    QStringLiteral("\\1[^>]*>(.*?)</a>"));
    const QRegularExpressionMatch match = anchor.match(richText);
    if (!match.hasMatch()) {
        return richText;
    }
    // Spliced, not QString::replace: a backslash in the path is no back-reference.
    QString result = richText;
    result.replace(match.capturedStart(), match.capturedLength(),
                   match.captured(2) + QStringLiteral(": ") + shown.toHtmlEscaped());
    return result;
}

}  // namespace

void MessageLabel::followLinks()
{
    setOpenExternalLinks(false);
    setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::TextSelectableByMouse);
    // The flags are set on every call, but the handler is connected only once, so a click is never
    // handled twice.
    if (followsLinks_) {
        return;
    }
    followsLinks_ = true;
    connect(this, &QLabel::linkActivated, this, [this](const QString& link) {
        const QUrl url(link);
        // Nothing more is done when the desktop opened the URL, or when a failed URL is not a
        // local file.
        if (QDesktopServices::openUrl(url) || !url.isLocalFile()) {
            return;
        }
        setText(withLinkShownAs(text(), link, url.toLocalFile()));
    });
}

void MessageLabel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    // heightForWidth gives -1 when the label's height does not depend on its width, and then no
    // cap is set.
    const int height = heightForWidth(width());
    if (height >= 0) {
        setMaximumHeight(height);
    }
}

QString sheetParagraph(const QString& body)
{
    return scaledMarkup(QStringLiteral("<p style='line-height: 20px;'>%1</p>").arg(body));
}
