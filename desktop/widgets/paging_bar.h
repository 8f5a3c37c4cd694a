#pragma once
// The bar under the file table that shows how many entries the folder holds and
// moves between its pages. It sets its own state when it asks for a page; the
// controller's page answer goes to the table only.

#include <QWidget>

#include "desktop/shell/core/data_entry.h"

class OvreButton;
class OvreIconButton;
class PagingModel;
class QLabel;
class QSignalMapper;

class PagingBar : public QWidget {
    Q_OBJECT

public:
    PagingBar(PagingModel* model, QWidget* parent = nullptr);

    void setItemCount(int count);
    void setPage(int page);
    void setBtnClickable(bool clickable);
    void refreshPage(int page);

signals:
    void sigRefreshPage(int offset, int limit);

public slots:
    void pageClick(int index);
    void next_5_page();
    void prev_5_page();
    void first_page();
    void last_page();
    void slotUpdatePagingBar(const DataEntry& entry);

private:
    static constexpr int kPageButtons = 5;
    static constexpr int kStep = 5;

    void buildLayout();
    void connectSignals();

    PagingModel* model;
    OvreIconButton* firstBtn;
    OvreIconButton* prevBtn;
    OvreIconButton* nextBtn;
    OvreIconButton* lastBtn;
    OvreButton* pageBtns[kPageButtons] = {};
    QLabel* countLabel;
    QSignalMapper* pageMapper;
};
