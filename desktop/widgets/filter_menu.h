/*
 * Declares the advanced filter menu. Its getters read the stored status, so they report what was
 * last applied, reset or set through setKeyWord, not unapplied edits in the widgets.
 */
#pragma once
// The advanced filter menu: keyword, entry type, size condition and date range.
// It keeps the one FilterStatus and sends a copy of it with every search.

#include <QMenu>

#include "desktop/shell/core/filter_status.h"

class OvreButton;
class OvreComboBox;
class OvreDateSelector;
class QLineEdit;

class FileFilterMenu : public QMenu {
    Q_OBJECT

public:
    explicit FileFilterMenu(QWidget* parent = nullptr);
    ~FileFilterMenu() override;

    void setKeyWord(const QString& keyWord);
    QSize sizeHint() const override;

    QDate getBeginDate() const { return status->beginDate; }
    QDate getEndDate() const { return status->endDate; }
    QString getKeyWord() const { return status->keyWord; }
    int getFilterType() const { return status->filterType; }
    int getSizeLimit() const { return status->sizeLimit; }
    // QString::toInt gives 0 for empty or non-numeric text, so "no size" and "0" read the same.
    int getSize() const { return status->size.toInt(); }

signals:
    void sigFilterChanged(const FilterStatus& status);

public slots:
    void clearStatus();
    void applyStatus();
    void changeDateRange();
    void clearData();
    void changeSizeType();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildLayout();
    void connectSignals();

    // Heap-allocated in the constructor and deleted in the destructor; the getters and showEvent
    // read it.
    FilterStatus* status;
    QLineEdit* keywordEdit;
    OvreComboBox* typeBox;
    OvreComboBox* sizeTypeBox;
    OvreComboBox* dateRangeBox;
    QLineEdit* sizeEdit;
    OvreDateSelector* fromSelector;
    OvreDateSelector* toSelector;
    OvreButton* searchBtn;
    OvreButton* resetBtn;
};
