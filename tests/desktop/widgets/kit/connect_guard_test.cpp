// The Qt test mains fail a test on a "QObject::connect:" warning
// (support_qt/connect_guard.h); other messages pass through.
#include <QObject>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

namespace {

void connectToAMissingSignal()
{
    QObject sender;
    QObject::connect(&sender, SIGNAL(noSuchSignal()), &sender, SLOT(deleteLater()));
}

void connectToAMissingSlot()
{
    QObject sender;
    QObject::connect(&sender, SIGNAL(destroyed()), &sender, SLOT(noSuchSlot()));
}

}  // namespace

TEST(ConnectGuard, AWiringWarningFailsTheTest)
{
    EXPECT_NONFATAL_FAILURE(connectToAMissingSignal(), "QObject::connect: No such signal QObject::noSuchSignal()");
    EXPECT_NONFATAL_FAILURE(connectToAMissingSlot(), "QObject::connect: No such slot QObject::noSuchSlot()");
}

TEST(ConnectGuard, OtherWarningsPass)
{
    qWarning("QObject::disconnect is not a wiring fault here");
    qWarning("an unrelated warning");
}
