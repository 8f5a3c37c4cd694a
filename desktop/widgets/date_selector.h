#pragma once
// A combo box whose pop-up is the month calendar. It always holds one item:
// the placeholder with a null date, or the chosen date as "yyyy-MM-dd" with
// that date as its data.

#include <QComboBox>
#include <QDate>
#include <QString>

class OvreCalanderView;

class OvreDateSelector : public QComboBox {
    Q_OBJECT

public:
    OvreDateSelector(const QString& placeholderText, QWidget* parent = nullptr);

    void clearDate();
    OvreCalanderView* view() const { return calendarView; }
    // The chosen date; null while the placeholder shows.
    QDate date() const { return currentData(Qt::UserRole).toDate(); }

public slots:
    void dateSelect(const QDate& date);

private:
    void showPlaceholder();

    OvreCalanderView* calendarView;
    QString placeholderText;
};
