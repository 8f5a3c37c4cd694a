#pragma once
// The bar under the browse page that shows the version being browsed between
// buttons for the older and the newer one. It is filled from the controller's
// version answers alone.

#include <QFrame>
#include <QWidget>

#include "desktop/shell/core/data_entry.h"

class OvreIconButton;
class QLabel;

class VersionBar : public QWidget {
    Q_OBJECT

public:
    explicit VersionBar(QWidget* parent = nullptr);

signals:
    void sigGoNextVersion();
    void sigGoPreviousVersion();

public slots:
    void slotVersionChanged(const DataEntry& entry);

private:
    OvreIconButton* prevVersionBtn;
    OvreIconButton* nextVersionBtn;
    QLabel* versionLabel;
    QFrame leftLine;
    QFrame rightLine;
};
