#pragma once
// The bus is wired by signature texts, which the compiler cannot check: a
// misspelt or missing signal or slot only makes Qt print a warning at run
// time. The Qt test mains install this handler, so that any
// "QObject::connect:" warning fails the test that caused it (or the program,
// outside a test); every other message goes on to Qt's own handler.

#include <QtGlobal>

#include <gtest/gtest.h>

namespace ConnectGuard {

inline QtMessageHandler& previousHandler()
{
    static QtMessageHandler previous = nullptr;
    return previous;
}

inline void handleMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (message.startsWith(QLatin1String("QObject::connect:"))) {
        ADD_FAILURE() << "Qt: " << message.toStdString();
    }
    if (previousHandler()) {
        previousHandler()(type, context, message);
    }
}

inline void install()
{
    previousHandler() = qInstallMessageHandler(handleMessage);
}

}  // namespace ConnectGuard
