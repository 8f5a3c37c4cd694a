#pragma once
// The numbers behind the paging bar: rows per page, entries of the listing and
// the page shown.

#include <QObject>

class PagingModel : public QObject {
    Q_OBJECT

public:
    PagingModel(int rowLimit, QObject* parent = nullptr);

    int rowLimit() const { return rowLimit_; }
    void setRowLimit(int rowLimit) { rowLimit_ = rowLimit; }
    int itemCount() const { return itemCount_; }
    void setItemCount(int itemCount) { itemCount_ = itemCount; }
    int nowPage() const { return nowPage_; }
    void setNowPage(int page) { nowPage_ = page; }

    // Whole pages plus one for a remainder: 0 entries make no page.
    int pageCount() const;
    // Index of the first entry of the page shown.
    int startItem() const { return (nowPage_ - 1) * rowLimit_; }

private:
    int rowLimit_;
    int itemCount_ = 0;
    int nowPage_ = 1;
};
