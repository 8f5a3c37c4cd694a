#pragma once
// Whether a drag out of the file table may end in a copy: the browse page
// clears the flag while a drag is over itself and sets it when the drag leaves.

#include <QObject>

class DragManager : public QObject {
    Q_OBJECT
public:
    static DragManager* getInstance();

    void setDragAvailable(bool available) { dragAvailable_ = available; }
    bool getDragAvailable() const { return dragAvailable_; }

private:
    DragManager() = default;
    bool dragAvailable_ = false;
};
