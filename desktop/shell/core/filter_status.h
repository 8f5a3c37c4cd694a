#pragma once
// The advanced-search record that the filter menu sends, by value, with every
// filter request: the copy crosses to the controller's thread on its own.

#include <QDate>
#include <QMetaType>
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

Q_DECLARE_METATYPE(FilterStatus)
