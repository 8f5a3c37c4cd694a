#pragma once
// The sheets' text label and the one paragraph format their texts are shown in.

#include <QLabel>

class MessageLabel : public QLabel {
public:
    using QLabel::QLabel;

protected:
    // A wrapped text never takes more height than it needs.
    void resizeEvent(QResizeEvent* event) override;
};

// `body` inside the sheets' paragraph "<p style='line-height: 20px;'>...</p>",
// with every "<number>px" inside markup tags scaled. The body's text between
// tags stays as written: callers escape names and paths (toHtmlEscaped), so a
// name such as "12px.txt" is never read as a length.
QString sheetParagraph(const QString& body);
