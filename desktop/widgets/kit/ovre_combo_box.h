#pragma once
// A combo box in the program's colours, its scroll bars included.

#include <QComboBox>

class OvreComboBox : public QComboBox {
public:
    explicit OvreComboBox(QWidget* parent);
};
