#pragma once
// A tool button that shows a picture of its own for each mouse state.

#include <QIcon>
#include <QSize>
#include <QToolButton>

class OvreIconButton : public QToolButton {
    Q_OBJECT

public:
    // All four states show image imageId until changed.
    explicit OvreIconButton(int imageId);

    // Every state shows the image; its logical size becomes the icon size.
    void setAllIcon(int imageId);
    // One state's image; the icon size stays that of the last setAllIcon.
    void setPressIcon(int imageId);
    void setHoverIcon(int imageId);
    void setDisableIcon(int imageId);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void showIcon(const QIcon& icon);
    // The normal icon when enabled, the disabled one otherwise.
    void showRestingIcon();

    QIcon normalIcon_;
    QIcon pressIcon_;
    QIcon hoverIcon_;
    QIcon disableIcon_;
    QSize iconSize_;
};
