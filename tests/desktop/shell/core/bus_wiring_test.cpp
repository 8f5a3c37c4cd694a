// The bus's vocabulary and the controller's place on it: the bus's signals in
// their order with their parameter names, the controller's own meta-object,
// every request reaching the controller once, every answer of the controller
// reaching the bus, and the thread manager's quit.

#include <QMetaMethod>
#include <QSignalSpy>

#include <memory>
#include <vector>

#include "controller_fixture.h"
#include "desktop/widgets/kit/strtable.h"

using namespace ControllerTest;

namespace {

// Every method a class declares itself, as "name(type name, ...)".
QStringList ownMethods(const QMetaObject& meta, QMetaMethod::MethodType type)
{
    QStringList out;
    for (int i = meta.methodOffset(); i < meta.methodCount(); ++i) {
        const QMetaMethod m = meta.method(i);
        if (m.methodType() != type) {
            continue;
        }
        QStringList params;
        for (int p = 0; p < m.parameterCount(); ++p) {
            params << QString::fromLatin1(m.parameterTypes()[p] + ' ' + m.parameterNames()[p]);
        }
        out << QString::fromLatin1(m.name()) + '(' + params.join(QStringLiteral(", ")) + ')';
    }
    return out;
}

class WiringTest : public ::testing::Test {
protected:
    void SetUp() override { StrTable::InitStrTable(); }
};

}  // namespace

// Each own method of the bus is compared as a whole signature, so renaming, reordering or retyping
// a signal, or renaming one of its parameters, fails this test.
TEST_F(WiringTest, TheBusDeclaresItsFiftySignalsInOrder)
{
    const QStringList expected = {
        "sigOpenDB(QString path)",
        "sigUpdateDate(QDate date)",
        "sigGoNextVersion()",
        "sigGoPreviousVersion()",
        "sigUpdatePath(QString path)",
        "sigUpdateFilter(FilterStatus filter)",
        "sigUpdatePathFromTable(QString folder_name)",
        "sigCopyTo(QStringList files_name, QString save_path)",
        "sigRequestSubFolderList(QString path)",
        "sigUpdatePage(int from, int range)",
        "sigCalendarPageChange(int year, int month)",
        "sigDecryptDB(QString path, QString password, bool isEncryptionTarget)",
        "sigDecryptCloud(AuthInfo auth_info, TargetInfo target_info, QString password, bool isEncryptionTarget)",
        "sigLogoutBtnPressed()",
        "sigBrowseCloudBtnPressed()",
        "sigLaunchTargetWizard(AuthInfo auth_info)",
        "sigSetTypeButtons(QString type)",
        "sigSetCopyButtonClickable(bool clickable)",
        "sigSetCloudAccount(QString account)",
        "sigFilterChanged(DataEntry entry)",
        "sigPathChanged(DataEntry entry)",
        "sigAppendSubFolder(DataEntry entry)",
        "sigVersionChanged(DataEntry entry)",
        "sigSetRoot(QList<DataEntry> entry_list)",
        "sigOpenDBDone(bool valid, bool encrypted)",
        "sigHistoryChanged(QString path)",
        "sigPageChanged(DataEntry entry)",
        "sigDateSelectValid(QDate date, bool valid)",
        "sigSetCalendarPage(QList<QDate> dates, QDate page_month)",
        "sigAboutBtnPressed()",
        "sigHelpBtnPressed()",
        "sigChangeStackedWidget(int index)",
        "sigQuit()",
        "sigCopyFile(QString path, BackupFile file, bool isOverWrite)",
        "sigMaskBrowser()",
        "sigUnMaskBrowser()",
        "sigSetSelectedDate(QDate date)",
        "sigRequestDBPassword(QString path)",
        "sigRequestCloudPassword(AuthInfo auth_info, TargetInfo target_info)",
        "sigStartCopy(QString file_name)",
        "sigUpdateValue(int value)",
        "sigProgressCancel()",
        "sigRaiseError(QString error_string, int error_code)",
        "sigRaiseError(QString error_string)",  // the form without a code, for senders that have none
        "sigQuestionOverWrite(QString path, BackupFile file)",
        "sigCleanTempFolder(QString path)",
        "sigBtnPressed()",
        "sigCloudBtnPressed()",
        "sigTargetSelected(AuthInfo auth_info, TargetInfo target_info)",
        "sigMaskWindow()",
        "sigUnMaskWindow()",
    };
    // The list has 51 entries but names fifty signals: the overload of sigRaiseError without a
    // code has its own method index next to the full one.
    const QMetaObject& meta = GlobalConnector::staticMetaObject;
    EXPECT_EQ(ownMethods(meta, QMetaMethod::Signal), expected);
    // All 51 own methods are the listed signals, so the bus declares no slot or invokable method
    // of its own.
    EXPECT_EQ(meta.methodCount() - meta.methodOffset(), 51);
    // An equal property count and offset means the bus adds no property to those it inherits.
    EXPECT_EQ(meta.propertyCount(), meta.propertyOffset());
    // getInstance hands back the same object on every call, so every test and the controller share
    // one bus.
    EXPECT_EQ(GlobalConnector::getInstance(), GlobalConnector::getInstance());
}

TEST_F(WiringTest, TheControllersSignalsThenItsSlots)
{
    // The controller's own methods are read from its static meta-object, so no instance is needed
    // to check its vocabulary.
    const QMetaObject& meta = Controller::staticMetaObject;
    const QStringList signalNames = ownMethods(meta, QMetaMethod::Signal);
    const QStringList slotNames = ownMethods(meta, QMetaMethod::Slot);
    // 21 signal entries for twenty signals, since the two forms of sigRaiseError count as two
    // methods.
    ASSERT_EQ(signalNames.size(), 21);  // sigRaiseError with and without its code
    ASSERT_EQ(slotNames.size(), 16);
    EXPECT_EQ(signalNames.front(), QStringLiteral("sigRequestDBPassword(QString path)"));
    // The parameter name is matched exactly as the controller declares it, so this entry differs
    // from the bus's sigOpenDBDone only in that name.
    EXPECT_EQ(signalNames[8], QStringLiteral("sigOpenDBDone(bool valid, bool encypted)"));
    EXPECT_EQ(signalNames.back(), QStringLiteral("sigLaunchTargetWizard(AuthInfo auth_info)"));
    EXPECT_EQ(slotNames.front(),
              QStringLiteral("slotDBDecrypt(QString path, QString password, bool isEncryptionTarget)"));
    EXPECT_EQ(slotNames.back(), QStringLiteral("slotBrowseCloudBtnPressed()"));
    // Signals first, slots after them.
    EXPECT_EQ(meta.method(meta.methodOffset() + 21).methodType(), QMetaMethod::Slot);
}

// Each request on the bus reaches one slot of the controller, once. With no
// target open every request still gets its answer.
TEST_F(WiringTest, EveryRequestReachesTheController)
{
    // The Controller is declared before the recorder, so the recorder, made later, is destroyed
    // first.
    Controller controller;  // stays on this thread: slots run inside the emission
    BusRecorder recorder;
    GlobalConnector* bus = GlobalConnector::getInstance();
    // The default FilterStatus is captured by reference, and it outlives every case that uses it.
    FilterStatus status;
    struct Case {
        const char* name;
        std::function<void()> emitRequest;
        std::vector<std::string> answers;
    };
    // Opening or decrypting a target that cannot be read raises an error first and then reports
    // the open as done.
    const std::vector<std::string> openFailed = {"sigRaiseError", "sigOpenDBDone"};
    const std::vector<std::string> error = {"sigRaiseError"};
    // Each case names the bus request, how to emit it, and the answer signals expected in order; a
    // single sigRaiseError means the request needs an open target.
    const std::vector<Case> cases = {
        {"sigOpenDB", [bus] { emit bus->sigOpenDB("/nonexistent/target"); }, openFailed},
        {"sigUpdateDate", [bus] { emit bus->sigUpdateDate(QDate(2020, 1, 1)); }, error},
        {"sigGoNextVersion", [bus] { emit bus->sigGoNextVersion(); }, error},
        {"sigGoPreviousVersion", [bus] { emit bus->sigGoPreviousVersion(); }, error},
        {"sigUpdatePath", [bus] { emit bus->sigUpdatePath("a"); }, error},
        {"sigUpdateFilter", [bus, &status] { emit bus->sigUpdateFilter(status); }, error},
        {"sigUpdatePathFromTable", [bus] { emit bus->sigUpdatePathFromTable("a"); }, error},
        {"sigCopyTo", [bus] { emit bus->sigCopyTo({"a"}, "/tmp"); }, error},
        {"sigRequestSubFolderList", [bus] { emit bus->sigRequestSubFolderList("a"); }, error},
        {"sigUpdatePage", [bus] { emit bus->sigUpdatePage(0, 1000); }, error},
        {"sigCalendarPageChange",
         [bus] { emit bus->sigCalendarPageChange(2020, 1); },
         {"sigRaiseError", "sigSetCalendarPage"}},
        {"sigDecryptDB", [bus] { emit bus->sigDecryptDB("/nonexistent/target", "pw", true); }, openFailed},
        {"sigDecryptCloud", [bus] { emit bus->sigDecryptCloud(AuthInfo(), TargetInfo(), "pw", true); }, openFailed},
        {"sigTargetSelected", [bus] { emit bus->sigTargetSelected(AuthInfo(), TargetInfo()); }, openFailed},
        {"sigLogoutBtnPressed", [bus] { emit bus->sigLogoutBtnPressed(); }, {"sigChangeStackedWidget"}},
        {"sigBrowseCloudBtnPressed", [bus] { emit bus->sigBrowseCloudBtnPressed(); }, {"sigLaunchTargetWizard"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The count is taken before each emission, so only the answers to this case's request are
        // compared.
        const size_t from = recorder.answers.size();
        c.emitRequest();
        EXPECT_EQ(recorder.signalsSince(from), c.answers);
    }
}

// Each answer the controller emits is forwarded to the bus signal of the same
// signature and to no other; sigSetValidDate alone reaches nothing.
TEST_F(WiringTest, EveryAnswerOfTheControllerReachesTheBus)
{
    Controller controller;
    GlobalConnector* bus = GlobalConnector::getInstance();
    const QMetaObject& busMeta = GlobalConnector::staticMetaObject;
    std::vector<std::unique_ptr<QSignalSpy>> spies;
    // One spy per own method of the bus covers all 51 signal entries.
    for (int i = busMeta.methodOffset(); i < busMeta.methodCount(); ++i) {
        spies.push_back(std::make_unique<QSignalSpy>(bus, busMeta.method(i)));
        // A spy that cannot attach fails at once, naming the bus signal.
        ASSERT_TRUE(spies.back()->isValid()) << busMeta.method(i).methodSignature().toStdString();
    }
    const QMetaObject& meta = Controller::staticMetaObject;
    int forwarded = 0;
    for (int i = meta.methodOffset(); i < meta.methodCount(); ++i) {
        const QMetaMethod signal = meta.method(i);
        if (signal.methodType() != QMetaMethod::Signal) {
            continue;
        }
        SCOPED_TRACE(signal.methodSignature().toStdString());
        // Emit with a default value of each parameter type.
        QVariant args[4];
        QGenericArgument generic[4];
        for (int p = 0; p < signal.parameterCount(); ++p) {
            // A QVariant built from a type id and a null pointer holds a default-constructed value
            // of that type, so every signal can be emitted whatever its parameters are.
            args[p] = QVariant(signal.parameterType(p), nullptr);
            generic[p] = QGenericArgument(signal.parameterTypes()[p].constData(), args[p].constData());
        }
        // invoke with a direct connection emits the controller's signal at once, so every forward
        // to the bus has happened before the spies are read.
        ASSERT_TRUE(signal.invoke(&controller, Qt::DirectConnection, generic[0], generic[1], generic[2], generic[3]));
        // indexOfSignal gives -1 for an unknown signature, and subtracting the offset keeps it
        // negative, so below zero means the bus has no counterpart.
        const int expected = busMeta.indexOfSignal(signal.methodSignature()) - busMeta.methodOffset();
        if (signal.name() == "sigSetValidDate") {
            EXPECT_LT(expected, 0) << "the bus has no counterpart";
        } else {
            ASSERT_GE(expected, 0) << "no bus signal of that signature";
            ++forwarded;
        }
        for (size_t s = 0; s < spies.size(); ++s) {
            // sigRaiseError's form without a code is the same signal: its spy
            // sees every emission of the full one.
            const QMetaMethod busSignal = busMeta.method(busMeta.methodOffset() + static_cast<int>(s));
            // A spy must have fired once only at the bus signal with the matching signature.
            const bool same = static_cast<int>(s) == expected ||
                              (busSignal.name() == "sigRaiseError" && signal.name() == "sigRaiseError");
            EXPECT_EQ(spies[s]->count(), same ? 1 : 0)
                << busMeta.method(busMeta.methodOffset() + static_cast<int>(s)).methodSignature().toStdString();
            // Clearing after each controller signal makes the next one's counts start at zero.
            spies[s]->clear();
        }
    }
    // 21 controller signal entries minus sigSetValidDate leave 20 forwarded.
    EXPECT_EQ(forwarded, 20);  // sigRaiseError with and without its code
}

TEST_F(WiringTest, TheBusQuitStopsTheControllerThread)
{
    ControllerThreadManager manager;
    // After startThread the controller lives on a thread of its own.
    manager.startThread();
    QThread* thread = manager.getController()->thread();
    ASSERT_NE(thread, QThread::currentThread());
    // This passes while the thread is running, and also while wait(0) reports it has not yet
    // finished.
    ASSERT_TRUE(thread->isRunning() || thread->wait(0) == false);
    emit GlobalConnector::getInstance()->sigQuit();
    // The check comes right after the emission, so the quit must have let the thread end before
    // emit returned.
    EXPECT_TRUE(thread->isFinished());
}
