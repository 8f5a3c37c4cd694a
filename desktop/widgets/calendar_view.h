#pragma once
// The program's month calendar: a QCalendarWidget with our own weekday header,
// month names, navigation icons and a "Today" button, wrapped in an item view
// so that a combo box can use it as its pop-up.

#include <QAbstractItemView>
#include <QDate>
#include <QStringList>

class QAction;
class QCalendarWidget;
class QTableWidget;

class OvreCalanderView : public QAbstractItemView {
    Q_OBJECT

public:
    explicit OvreCalanderView(QWidget* parent = nullptr);

    void setCurrentPage(int year, int month);
    QCalendarWidget* calendarWidget() const { return calendar; }

    // No model, no items: the view only hosts the calendar.
    QRect visualRect(const QModelIndex&) const override { return QRect(); }
    void scrollTo(const QModelIndex&, ScrollHint) override {}
    QModelIndex indexAt(const QPoint&) const override { return QModelIndex(); }

signals:
    void sigSetSelectedDate(QDate date);
    void sigDateSelect(QDate date);
    void sigPageChanged(int year, int month);

public slots:
    void selectToday();
    void pageChanged(int year, int month);
    void slotMonthTriggered(QAction* action);

protected:
    QModelIndex moveCursor(CursorAction, Qt::KeyboardModifiers) override { return QModelIndex(); }
    int horizontalOffset() const override { return 0; }
    int verticalOffset() const override { return 0; }
    bool isIndexHidden(const QModelIndex&) const override { return true; }
    void setSelection(const QRect&, QItemSelectionModel::SelectionFlags) override {}
    QRegion visualRegionForSelection(const QItemSelection&) const override { return QRegion(); }

private:
    void dressWeekends();
    void dressNavigationBar();
    void dressMonthMenu();
    void addWeekdayHeader();

    QCalendarWidget* calendar;
    QTableWidget* weekdayHeader = nullptr;
    QStringList monthNames;
};
