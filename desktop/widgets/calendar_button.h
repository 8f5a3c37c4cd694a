#pragma once
// The calendar button of the browse page: drops the month calendar down with
// the days that have versions marked red, and asks the controller to open the
// version of the day clicked.

#include <QDate>
#include <QList>

#include "desktop/shell/core/data_entry.h"
#include "desktop/widgets/kit/ovre_icon_button.h"

class OvreCalanderView;
class QMenu;
class QWidgetAction;

class CalendarBtn : public OvreIconButton {
    Q_OBJECT

public:
    explicit CalendarBtn(int imageId);
    ~CalendarBtn() override;

    OvreCalanderView* view() const { return calendarView; }

signals:
    void sigUpdateDate(QDate date);
    void sigSetSelectedDate(QDate date);

public slots:
    void slotDateSelect(QDate date);
    void slotDateSelectValid(QDate date, bool valid);
    void slotEnableCalendarDay(QList<QDate> days, QDate month);
    void slotVersionChanged(DataEntry entry);
    void slotMenuClose();

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    void showRestingIcons();

    QMenu* calendarMenu;
    QWidgetAction* calendarAction;
    OvreCalanderView* calendarView;
};
