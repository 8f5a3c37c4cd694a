#pragma once
// The back/forward history of the browse page: the folders the controller
// reported, in the order they were visited, and the one shown now. Going
// back and then visiting a new folder drops the folders ahead.

#include <iterator>
#include <list>

#include <QString>

class FolderHistory {
public:
    FolderHistory() = default;
    // The current position points into the own list: no copies.
    FolderHistory(const FolderHistory&) = delete;
    FolderHistory& operator=(const FolderHistory&) = delete;

    // Makes `path` current. A path equal to the current one (letter case
    // counts) changes nothing; otherwise the folders after the current one
    // are dropped and `path` follows it. False when nothing changed.
    bool visit(const QString& path);
    // Steps to the previous / next folder; false (nothing moves) at an end.
    bool back();
    bool forward();
    // Forgets every folder.
    void clear();

    bool empty() const { return nodes_.empty(); }
    bool canGoBack() const { return !empty() && current_ != nodes_.begin(); }
    bool canGoForward() const { return !empty() && std::next(current_) != nodes_.end(); }
    // The folder shown now; empty while the history is.
    QString current() const { return empty() ? QString() : *current_; }
    int size() const { return static_cast<int>(nodes_.size()); }

private:
    std::list<QString> nodes_;
    std::list<QString>::iterator current_ = nodes_.end();
};
