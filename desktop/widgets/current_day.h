#pragma once
// The one place the calendar and the date presets learn today's date, so that
// tests can fix it.

#include <QDate>

// Today's date, or the fixed date while one is set.
QDate currentDay();
// A null date returns to the system clock.
void setCurrentDayForTests(const QDate& day);
