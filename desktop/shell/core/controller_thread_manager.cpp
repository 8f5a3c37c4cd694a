/*
 * Creates the controller and its thread with no parent, moves the controller onto the thread, and
 * stops the thread when the bus sends quit or this object is destroyed, before either one is
 * deleted.
 */
#include "desktop/shell/core/controller_thread_manager.h"

#include "desktop/shell/core/global_connector.h"

ControllerThreadManager::ControllerThreadManager(QObject* parent)
    : QObject(parent), controller(new Controller(nullptr)), thread(new QThread(nullptr))
{
    controller->moveToThread(thread);
    connect(GlobalConnector::getInstance(), SIGNAL(sigQuit()), this, SLOT(slotQuit()));
}

ControllerThreadManager::~ControllerThreadManager()
{
    slotQuit();
    delete controller;
    delete thread;
}

void ControllerThreadManager::startThread()
{
    thread->start(QThread::InheritPriority);
}

void ControllerThreadManager::slotQuit()
{
    thread->quit();
    thread->wait();
}
