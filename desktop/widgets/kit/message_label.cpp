#include "desktop/widgets/kit/message_label.h"

#include "desktop/widgets/kit/dpi_info.h"

namespace {

// Scales the lengths inside tags only; text between tags is copied unchanged.
QString scaledMarkup(const QString& richText)
{
    const DPIinfo* info = DPIinfo::getInstance();
    QString result;
    int copied = 0;
    for (;;) {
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

}  // namespace

void MessageLabel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    const int height = heightForWidth(width());
    if (height >= 0) {
        setMaximumHeight(height);
    }
}

QString sheetParagraph(const QString& body)
{
    return scaledMarkup(QStringLiteral("<p style='line-height: 20px;'>%1</p>").arg(body));
}
