#pragma once
// The advanced-search record that the filter menu owns and sends, by address,
// with every filter request. The controller copies what it needs at once.

#include <QDate>
#include <QString>

struct FilterStatus {
    QDate beginDate;     // null: no From date
    QDate endDate;       // null: no To date
    int dateRange = 0;   // preset: 0 Customize, 1 Today, 2 Yesterday, 3 Last Week, 4 Last Month
    int filterType = 0;  // 0 any, 1 folders only, 2 files only
    int sizeLimit = 0;   // 0 any size, 1 equals, 2 greater than, 3 less than
    QString size;        // KB, exactly as typed
    QString keyWord;     // empty: none
};
