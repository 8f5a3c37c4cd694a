/*
 * Keeps visited folders in a list with an iterator on the current one; visit drops everything
 * after it before appending.
 */
#include "desktop/widgets/folder_history.h"

bool FolderHistory::visit(const QString& path)
{
    if (!empty() && *current_ == path) {
        return false;
    }
    if (!empty()) {
        // Erasing only the later nodes leaves current_ valid, since list iterators survive erasing
        // other elements.
        nodes_.erase(std::next(current_), nodes_.end());
    }
    current_ = nodes_.insert(nodes_.end(), path);
    return true;
}

bool FolderHistory::back()
{
    if (!canGoBack()) {
        return false;
    }
    --current_;
    return true;
}

bool FolderHistory::forward()
{
    if (!canGoForward()) {
        return false;
    }
    ++current_;
    return true;
}

void FolderHistory::clear()
{
    nodes_.clear();
    current_ = nodes_.end();
}
