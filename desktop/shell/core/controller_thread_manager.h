#pragma once
// Owns the browse controller and the thread all of its work runs on. The
// controller is built here, on the GUI thread, where it connects itself to
// the bus, and then moved to its thread.

#include <QObject>
#include <QThread>

#include "desktop/shell/core/controller.h"

class ControllerThreadManager : public QObject {
    Q_OBJECT

public:
    explicit ControllerThreadManager(QObject* parent = nullptr);
    // Stops the thread if it still runs, then releases both.
    ~ControllerThreadManager() override;

    void startThread();
    Controller* getController() const { return controller; }

public slots:
    // Lets the request under way finish, then ends the thread.
    void slotQuit();

private:
    Controller* controller;
    QThread* thread;
};
