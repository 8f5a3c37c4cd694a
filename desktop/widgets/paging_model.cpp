/*
 * Whole pages plus one for any remainder: 101 entries at 50 rows per page give 3.
 */
#include "desktop/widgets/paging_model.h"

PagingModel::PagingModel(int rowLimit, QObject* parent) : QObject(parent), rowLimit_(rowLimit) {}

int PagingModel::pageCount() const
{
    if (rowLimit_ <= 0 || itemCount_ <= 0) {
        return 0;
    }
    return itemCount_ / rowLimit_ + (itemCount_ % rowLimit_ != 0 ? 1 : 0);
}
