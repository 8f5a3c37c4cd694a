#pragma once
// A flat push button in one of the program's fixed looks.

#include <QPushButton>
#include <QString>

class OvreButton : public QPushButton {
    Q_OBJECT

public:
    // Types 0 to 6 pick a built-in look; any other type keeps the plain button.
    OvreButton(const QString& text, int type);

    // The icon of an image id at that image's logical size.
    void setScaledIcon(int imageId);
};
