/*
 * Today's date from the system clock, unless tests fixed one.
 */
#include "desktop/widgets/current_day.h"

namespace {
QDate fixedDay;
}

QDate currentDay()
{
    return fixedDay.isValid() ? fixedDay : QDate::currentDate();
}

void setCurrentDayForTests(const QDate& day)
{
    fixedDay = day;
}
