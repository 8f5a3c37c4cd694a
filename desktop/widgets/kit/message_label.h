#pragma once
// The sheets' text label and the one paragraph format their texts are shown in.

#include <QLabel>

class MessageLabel : public QLabel {
public:
    using QLabel::QLabel;

    // A click on a link opens it the way the desktop opens it. A local file
    // that no program opens is shown by its path in the link's place, to be
    // selected and opened by hand, so that a click never does nothing.
    void followLinks();

protected:
    // A wrapped text never takes more height than it needs.
    void resizeEvent(QResizeEvent* event) override;

private:
    bool followsLinks_ = false;
};

// `body` inside the sheets' paragraph "<p style='line-height: 20px;'>...</p>",
// with every "<number>px" inside markup tags scaled. The body's text between
// tags stays as written: callers escape names and paths (toHtmlEscaped), so a
// name such as "12px.txt" is never read as a length.
QString sheetParagraph(const QString& body);
