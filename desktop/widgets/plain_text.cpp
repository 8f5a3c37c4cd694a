/*
 * Escapes text for display: tooltips that look like rich text become non-wrapping plain HTML, and
 * ampersands are doubled so none marks a shortcut.
 */
#include "desktop/widgets/plain_text.h"

#include <QTextDocument>

QString plainToolTip(const QString& text)
{
    if (!Qt::mightBeRichText(text)) {
        return text;
    }
    return Qt::convertFromPlainText(text, Qt::WhiteSpaceNoWrap);
}

QString plainButtonText(QString text)
{
    return text.replace(QLatin1Char('&'), QLatin1String("&&"));
}
