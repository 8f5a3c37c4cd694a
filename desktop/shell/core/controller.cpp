/*
 * Runs every bus request on the controller through one queue and forwards its answers to the bus
 * as signal-to-signal connections. An open builds a complete OpenedState on a fresh handle: the
 * newest batch of versions, its file listing, calendar days, tree levels and, for a cloud target,
 * the account name. takeOver adopts it only when every step has succeeded. Date and previous/next
 * requests build a VersionWindow and a VersionAnswer as copies, and showVersion commits them.
 * Shared state is the target, the version list with its current index, the bad shares and both
 * filters; the calendar and tree helpers only read it.
 */
#include "desktop/shell/core/controller.h"

#include <algorithm>

#include "backup/manager_types.h"
#include "base/logging.h"
#include "desktop/api/backup_repo.h"
#include "desktop/shell/core/error_messages.h"
#include "desktop/shell/core/global_connector.h"
#include "desktop/shell/core/handle_call.h"

using namespace OVRE::Backup;

namespace {

constexpr int kVersionBatch = 5;  // versions asked for at a time
constexpr int kWindowLimit = 10;  // the window after a previous or next step
// Entry limit of the first folder page after an open.
constexpr int kFolderPageSize = 1000;

// Folder filter of a freshly opened target: the root, nothing filtered,
// the first page.
ListFileFilter openedFolderFilter()
{
    ListFileFilter filter;
    filter.clear();
    filter.limit = kFolderPageSize;
    return filter;
}

// A signature that the bus or the controller lacks leaves its request without
// an answer, and Qt only warns: the log names the signal that is not wired.
void checkWired(const QMetaObject::Connection& connection, const char* signal)
{
    // A QMetaObject::Connection converts to false when connect failed, for example when the bus
    // declares no signal with this exact signature.
    if (!connection) {
        OVRE_LOG_ERR("controller: bus signal %s is not wired", signal + 1);  // past SIGNAL()'s code digit
    }
}

// A version query takes in both its bounds, and version times are whole
// seconds: a window that leaves out the versions at `end` stops one second
// before it.
QDateTime lastSecondBefore(const QDateTime& end)
{
    // Example: with a window's last version at 12:00:00, the bound becomes 11:59:59, so an
    // inclusive query cannot return that version again.
    return end.addSecs(-1);
}

// Bounds a query to the local days from `first` up to, not including, `end`.
// A day runs from its midnight to the next, which need not be 24 hours later;
// a version taken at exactly `end`'s midnight is `end`'s.
void boundDays(ListVersionFilter& filter, const QDate& first, const QDate& end)
{
    // For day D and end D+1 the query runs from D 00:00:00 through D 23:59:59, including any 23:00
    // hour on a short day.
    filter.timeFrom = first.startOfDay();
    filter.timeTo = lastSecondBefore(end.startOfDay());
}

// The controller reads order 0 results as newest first (index 0 is "newest", with no next version)
// and order 1 results as oldest first, which prependNewer reverses.
ListVersionFilter batchFilter(const QDateTime& from, const QDateTime& to, int order)
{
    ListVersionFilter filter;
    filter.timeFrom = from;
    filter.timeTo = to;
    filter.count = kVersionBatch;
    filter.offset = 0;
    filter.order = order;
    return filter;
}

}  // namespace

// `cloud` picks the auth/targetInfo pair over `path`; `encrypted` picks the open overload that
// takes `password`.
struct Controller::OpenRequest {
    bool cloud = false;
    bool encrypted = false;
    QString path;
    AuthInfo auth;
    TargetInfo targetInfo;
    QString password;
};

// Everything an open takes over once every step has succeeded.
struct Controller::OpenedState {
    // A fresh handle of its own, so a failed open never touches the target being browsed.
    std::unique_ptr<BackupTarget> handle = std::make_unique<BackupTarget>();
    ListFileFilter folderFilter = openedFolderFilter();
    // The filter that fetched the first batch; it becomes versionFilter on takeOver.
    ListVersionFilter window;
    VersionWindow versions;
    VersionAnswer answer;
    // Days of the newest version's month that have versions, for the first calendar page.
    QList<QDate> days;
    // Filled for a cloud target only.
    QString account;
};

Controller::Controller(QObject* parent) : QObject(parent), target(std::make_unique<BackupTarget>())
{
    fileFilter.clear();
    // A count of 0 here matches resetBrowseState, the filter's state while no target is open.
    versionFilter.count = 0;
    registerBrowseMetaTypes();
    // Not one of the copied records: the filter menu's state travels by
    // address, and a queued call needs the pointer type registered too.
    qRegisterMetaType<FilterStatus>("FilterStatus");
    // Connected now, while still on the constructing thread; each request lambda is bound to
    // `this`, so Qt runs it on whatever thread the controller lives on.
    connectBus();
}

Controller::~Controller() = default;

QString Controller::tempFolderPath() const
{
    return tempFolder_.path();
}

// A bus request, taken in turn: see runInTurn.
template <typename... Args>
void Controller::request(void (GlobalConnector::*signal)(Args...), void (Controller::*slot)(Args...))
{
    // The slot must take exactly the signal's parameter types. The closure captures each argument
    // by copy, so a request waiting in the queue keeps its own values even when the signal passed
    // a reference.
    connect(GlobalConnector::getInstance(), signal, this,
            [this, slot](Args... args) { runInTurn([this, slot, args...]() { (this->*slot)(args...); }); });
}

// A portal call waits for its reply in a local event loop of this thread,
// which delivers the next request from the bus too: run there, a log-out or
// another version would pull the target and the version list from under the
// request still on the stack. Requests therefore run one after the other, in
// the order they came.
void Controller::runInTurn(std::function<void()> next)
{
    // Example: request A waits on a portal reply and the nested event loop delivers B and C; both
    // calls only queue here and return, and the outer loop runs B and then C once A returns.
    pending_.push_back(std::move(next));
    if (running_) {
        return;
    }
    running_ = true;
    while (!pending_.empty()) {
        // The callable is moved into a local before the pop, so requests queued while it runs
        // cannot disturb the one executing.
        const std::function<void()> current = std::move(pending_.front());
        pending_.pop_front();
        current();
    }
    running_ = false;
}

void Controller::connectBus()
{
    GlobalConnector* bus = GlobalConnector::getInstance();
    // Signal-to-signal connection with the same SIGNAL() string on both ends; each answer signal
    // is re-emitted by the bus under the same name.
    const auto forward = [this, bus](const char* signal) { checkWired(connect(this, signal, bus, signal), signal); };
    request(&GlobalConnector::sigOpenDB, &Controller::slotOpenDB);
    request(&GlobalConnector::sigTargetSelected, &Controller::slotTargetSelected);
    forward(SIGNAL(sigSetTypeButtons(QString)));
    request(&GlobalConnector::sigUpdateDate, &Controller::slotUpdateDate);
    forward(SIGNAL(sigVersionChanged(DataEntry)));
    forward(SIGNAL(sigOpenDBDone(bool, bool)));
    request(&GlobalConnector::sigRequestSubFolderList, &Controller::slotRequestSubFolderList);
    forward(SIGNAL(sigAppendSubFolder(DataEntry)));
    request(&GlobalConnector::sigUpdatePath, &Controller::slotUpdatePath);
    forward(SIGNAL(sigPathChanged(DataEntry)));
    request(&GlobalConnector::sigUpdatePathFromTable, &Controller::slotUpdatePathFromTable);
    request(&GlobalConnector::sigUpdateFilter, &Controller::slotUpdateFilter);
    forward(SIGNAL(sigFilterChanged(DataEntry)));
    request(&GlobalConnector::sigGoNextVersion, &Controller::slotGoNextVersion);
    request(&GlobalConnector::sigGoPreviousVersion, &Controller::slotGoPreviousVersion);
    request(&GlobalConnector::sigCopyTo, &Controller::slotCopyTo);
    request(&GlobalConnector::sigUpdatePage, &Controller::slotUpdatePage);
    forward(SIGNAL(sigPageChanged(DataEntry)));
    forward(SIGNAL(sigDateSelectValid(QDate, bool)));
    request(&GlobalConnector::sigCalendarPageChange, &Controller::slotCalendarPageChanged);
    forward(SIGNAL(sigSetSelectedDate(QDate)));
    forward(SIGNAL(sigSetCalendarPage(QList<QDate>, QDate)));
    forward(SIGNAL(sigCopyFile(QString, BackupFile, bool)));
    forward(SIGNAL(sigSetRoot(QList<DataEntry>)));
    forward(SIGNAL(sigRequestDBPassword(QString)));
    forward(SIGNAL(sigRequestCloudPassword(AuthInfo, TargetInfo)));
    request(&GlobalConnector::sigDecryptDB, &Controller::slotDBDecrypt);
    request(&GlobalConnector::sigDecryptCloud, &Controller::slotCloudDecrypt);
    forward(SIGNAL(sigRaiseError(QString, int)));
    forward(SIGNAL(sigChangeStackedWidget(int)));
    forward(SIGNAL(sigQuestionOverWrite(QString, BackupFile)));
    request(&GlobalConnector::sigLogoutBtnPressed, &Controller::slotLogout);
    forward(SIGNAL(sigSetCloudAccount(QString)));
    request(&GlobalConnector::sigBrowseCloudBtnPressed, &Controller::slotBrowseCloudBtnPressed);
    forward(SIGNAL(sigLaunchTargetWizard(AuthInfo)));
}

void Controller::reportError(ErrorCode code)
{
    // The message is the code's text followed by its path line; the numeric code travels
    // alongside.
    emit sigRaiseError(getErrorString(code) + errorPathLine(code), static_cast<int>(code));
}

// ---------------------------------------------------------------------------
// Opening a target

void Controller::slotOpenDB(QString path)
{
    // Stops here; the password comes back as the bus's decrypt request, which reaches
    // slotDBDecrypt in its own turn.
    if (BackupTarget::IsEncryptionTarget(path)) {
        emit sigRequestDBPassword(path);
        return;
    }
    // Runs inside the current turn instead of being queued.
    slotDBDecrypt(path, QString(), false);
}

void Controller::slotTargetSelected(AuthInfo auth_info, TargetInfo target_info)
{
    if (BackupTarget::IsEncryptionTarget(auth_info, target_info)) {
        emit sigRequestCloudPassword(auth_info, target_info);
        return;
    }
    slotCloudDecrypt(auth_info, target_info, QString(), false);
}

void Controller::slotDBDecrypt(QString path, QString password, bool isEncryptionTarget)
{
    OpenRequest request;
    request.encrypted = isEncryptionTarget;
    request.path = path;
    request.password = password;
    openTarget(request);
}

void Controller::slotCloudDecrypt(AuthInfo auth_info, TargetInfo target_info, QString password,
                                  bool isEncryptionTarget)
{
    OpenRequest request;
    request.cloud = true;
    request.encrypted = isEncryptionTarget;
    request.auth = auth_info;
    request.targetInfo = target_info;
    request.password = password;
    openTarget(request);
}

void Controller::openTarget(const OpenRequest& request)
{
    OpenedState state;
    const ErrorCode code = buildOpenedState(request, state);
    // The target opened but holds no versions. Unlike the other failures, this one drops the
    // target being browsed as well.
    if (code == ERR_VERSION_NOT_EXIST) {
        // The welcome page comes back: nothing of an earlier target stays.
        resetBrowseState();
        reportError(code);
        emit sigChangeStackedWidget(0);
        emit sigOpenDBDone(false, request.encrypted);
        return;
    }
    // Any other failure leaves the previous target, window and filters exactly as they were.
    if (code != ERR_NONE) {
        reportError(code);
        emit sigOpenDBDone(false, request.encrypted);
        return;
    }
    // A local open keeps the last cloud account, so the cloud browse button still launches the
    // wizard with it.
    if (request.cloud) {
        authInfo = request.auth;
    }
    // takeOver moves only the handle out of `state`, so the answer and days read below are still
    // intact.
    takeOver(state);
    emit sigOpenDBDone(true, request.encrypted);
    emit sigSetRoot(state.answer.treeLevels);
    const QDate shown = state.answer.record.versionTime.date();
    emit sigSetSelectedDate(shown);
    emit sigSetCalendarPage(state.days, shown);
    emit sigVersionChanged(state.answer.record);
    emit sigPathChanged(state.answer.record);
    emit sigSetTypeButtons(request.cloud ? QStringLiteral("cloud") : QStringLiteral("local"));
    if (request.cloud) {
        emit sigSetCloudAccount(state.account);
    }
}

Controller::ErrorCode Controller::buildOpenedState(const OpenRequest& request, OpenedState& state)
{
    // The reference stays valid because `state` keeps owning the handle until takeOver.
    BackupTarget& handle = *state.handle;
    ErrorCode code = handleCallFailure([&] {
        if (request.cloud) {
            return request.encrypted ? handle.open(request.auth, request.targetInfo, request.password)
                                     : handle.open(request.auth, request.targetInfo);
        }
        return request.encrypted ? handle.open(request.path, request.password) : handle.open(request.path);
    });
    if (code != ERR_NONE) {
        return code;
    }
    // The first batch with no bounds set: up to kVersionBatch versions, newest first.
    state.window = batchFilter(QDateTime(), QDateTime(), 0);
    code = handleCallFailure([&] { return handle.listVersionList(state.window, state.versions.versions); });
    if (code != ERR_NONE) {
        return code;
    }
    // Mapped by openTarget onto the welcome page.
    if (state.versions.versions.isEmpty()) {
        return ERR_VERSION_NOT_EXIST;
    }
    BackupVersion& newest = state.versions.versions.front();
    DataEntry& record = state.answer.record;
    record.versionTime = newest.getDateTime();
    // The bad shares come first because the listing takes them as input.
    code = handleCallFailure([&] { return newest.getBadShare(state.answer.badShares); });
    if (code == ERR_NONE) {
        code = handleCallFailure(
            [&] { return newest.listFile(state.folderFilter, state.answer.badShares, record.fileResult); });
    }
    if (code != ERR_NONE) {
        return code;
    }
    // The view starts at the root.
    record.fileResult.path.clear();
    record.hasNextVersion = false;
    // True when the first batch holds more than one version; the newest never has a next one.
    record.hasPreviousVersion = state.versions.versions.size() > 1;

    const QDate shown = record.versionTime.date();
    // Also lists versions through `handle`, not `target`, since nothing is taken over yet.
    code = calendarDays(handle, shown.year(), shown.month(), state.days);
    if (code == ERR_NONE) {
        // folderFilter.path starts empty, so this yields only the root level.
        code = treeLevels(newest, state.answer.badShares, state.folderFilter.path, state.answer.treeLevels);
    }
    // A local open is complete here; for a cloud target a failed account lookup fails the whole
    // open.
    if (code != ERR_NONE || !request.cloud) {
        return code;
    }
    BackupRepo repo(request.auth);
    AccountInfo account;
    code = handleCallFailure([&] { return repo.getAccountInfo(account); });
    if (code != ERR_NONE) {
        OVRE_LOG_ERR("get account info failed [%d]", static_cast<int>(code));
        return code;
    }
    state.account = QString::fromStdString(account.account);
    return ERR_NONE;
}

void Controller::takeOver(OpenedState& state)
{
    target = std::move(state.handle);
    fileFilter = state.folderFilter;
    versionFilter = state.window;
    versions = state.versions.versions;
    // Index 0 is the newest version, the one just answered.
    currentIndex = 0;
    badShares = state.answer.badShares;
}

// ---------------------------------------------------------------------------
// The version window

Controller::ErrorCode Controller::queryVersions(const ListVersionFilter& filter, QList<BackupVersion>& out)
{
    // Recorded even when the call fails, so versionFilter always holds the latest query, and
    // slotUpdateDate copies it as the base of its probe.
    versionFilter = filter;
    return handleCallFailure([&] { return target->listVersionList(filter, out); });
}

// Appends up to a batch of versions older than the window's last one.
Controller::ErrorCode Controller::extendOlder(QList<BackupVersion>& window)
{
    QList<BackupVersion> older;
    // Precondition: `window` is not empty. Example: a last version at 09:30:00 asks for up to five
    // versions up to 09:29:59, newest first, so appending keeps the whole list newest first.
    const QDateTime before = lastSecondBefore(window.back().getDateTime());
    const ErrorCode code = queryVersions(batchFilter(QDateTime(), before, 0), older);
    if (code == ERR_NONE) {
        window.append(older);
    }
    return code;
}

// Puts up to a batch of versions newer than the window's first one in front,
// keeping the same version current.
Controller::ErrorCode Controller::prependNewer(VersionWindow& window)
{
    QList<BackupVersion> newer;
    // Starts one second after the window's newest version and asks oldest first, so the batch
    // holds the versions closest to the window.
    const ErrorCode code = queryVersions(batchFilter(window.versions.front().getDateTime().addSecs(1), QDateTime(),
                                                     1),
                                         newer);
    if (code != ERR_NONE || newer.isEmpty()) {
        return code;
    }
    // Example: window [v3, v2, v1] at index 0, batch [v4, v5] becomes [v5, v4] and then [v5, v4,
    // v3, v2, v1]; the index becomes 2, still pointing at v3.
    std::reverse(newer.begin(), newer.end());
    window.currentIndex += newer.size();
    newer.append(window.versions);
    window.versions = newer;
    return ERR_NONE;
}

Controller::ErrorCode Controller::answerVersion(VersionWindow& window, bool missingIsEmpty, VersionAnswer& answer)
{
    // Precondition: currentIndex lies within the window.
    BackupVersion& version = window.versions[window.currentIndex];
    DataEntry& record = answer.record;
    record.versionTime = version.getDateTime();
    ErrorCode code = handleCallFailure([&] { return version.getBadShare(answer.badShares); });
    if (code != ERR_NONE) {
        return code;
    }
    code = handleCallFailure([&] { return version.listFile(fileFilter, answer.badShares, record.fileResult); });
    // With missingIsEmpty, a folder absent from this version yields an empty, non-existing listing
    // at the same path instead of an error; slotUpdateDate passes false, so there a missing folder
    // fails the request.
    if (code == ERR_NOT_EXIST && missingIsEmpty) {
        record.fileResult = ListFileResult();
        record.fileResult.exists = false;
        record.fileResult.path = fileFilter.path;
        code = ERR_NONE;
    }
    if (code != ERR_NONE) {
        return code;
    }
    // Newer versions sit at lower indices, so index 0 has no next, and the last index has no
    // previous.
    record.hasNextVersion = window.currentIndex != 0;
    record.hasPreviousVersion = window.currentIndex != window.versions.size() - 1;
    return treeLevels(version, answer.badShares, fileFilter.path, answer.treeLevels);
}

void Controller::showVersion(VersionWindow& window, VersionAnswer& answer)
{
    // Commits the window only; fileFilter stays, because every answer was listed at the current
    // path.
    versions = window.versions;
    currentIndex = window.currentIndex;
    badShares = answer.badShares;
    emit sigSetRoot(answer.treeLevels);
    emit sigVersionChanged(answer.record);
}

void Controller::slotUpdateDate(QDate date)
{
    if (!requireTarget()) {
        return;
    }
    // Copies the current version filter, then overrides bounds, count, offset and order: the
    // result is the newest version on `date` or none.
    ListVersionFilter probe = versionFilter;
    boundDays(probe, date, date.addDays(1));
    probe.count = 1;
    probe.offset = 0;
    probe.order = 0;
    VersionWindow window;
    ErrorCode code = queryVersions(probe, window.versions);
    if (code != ERR_NONE) {
        reportError(code);
        return;
    }
    // No version on that day: the request ends with the browse state untouched.
    if (window.versions.isEmpty()) {
        emit sigDateSelectValid(date, false);
        return;
    }
    // Builds a window around the found version: up to five older versions appended, up to five
    // newer ones put in front, with the index following the found version.
    code = extendOlder(window.versions);
    if (code == ERR_NONE) {
        code = prependNewer(window);
    }
    VersionAnswer answer;
    if (code == ERR_NONE) {
        code = answerVersion(window, false, answer);
    }
    if (code != ERR_NONE) {
        reportError(code);
        return;
    }
    showVersion(window, answer);
    emit sigDateSelectValid(date, true);
}

void Controller::slotGoPreviousVersion()
{
    if (!requireTarget()) {
        return;
    }
    // Previous means older, one index further; min keeps the index on the last entry.
    VersionWindow window{versions, std::min(currentIndex + 1, static_cast<int>(versions.size()) - 1)};
    ErrorCode code = ERR_NONE;
    // Only at the window's end are older versions fetched. Example: 10 entries at index 9 grow to
    // up to 15.
    if (window.currentIndex == window.versions.size() - 1) {
        code = extendOlder(window.versions);
    }
    // Trims the newest end and shifts the index with it; in the example above, 15 entries become
    // 10 and the index drops from 9 to 4.
    while (window.versions.size() > kWindowLimit) {
        window.versions.removeFirst();
        --window.currentIndex;
    }
    VersionAnswer answer;
    if (code == ERR_NONE) {
        code = answerVersion(window, true, answer);
    }
    if (code != ERR_NONE) {
        reportError(code);
        return;
    }
    showVersion(window, answer);
}

void Controller::slotGoNextVersion()
{
    if (!requireTarget()) {
        return;
    }
    // Next means newer, one index closer to the front, never below 0.
    VersionWindow window{versions, std::max(currentIndex - 1, 0)};
    ErrorCode code = ERR_NONE;
    if (window.currentIndex == 0) {
        code = prependNewer(window);
    }
    // Trims the oldest end, which never moves the index.
    while (window.versions.size() > kWindowLimit) {
        window.versions.removeLast();
    }
    VersionAnswer answer;
    if (code == ERR_NONE) {
        code = answerVersion(window, true, answer);
    }
    if (code != ERR_NONE) {
        reportError(code);
        return;
    }
    showVersion(window, answer);
}

// ---------------------------------------------------------------------------
// Calendar and tree

Controller::ErrorCode Controller::calendarDays(BackupTarget& handle, int year, int month, QList<QDate>& days)
{
    // A fresh filter on the given handle, not queryVersions, so versionFilter is left as it was.
    ListVersionFilter filter;
    const QDate first(year, month, 1);
    boundDays(filter, first, first.addMonths(1));
    // Count -1 instead of a batch, with offset 0 and order 0.
    filter.count = -1;
    filter.offset = 0;
    filter.order = 0;
    QList<BackupVersion> found;
    const ErrorCode code = handleCallFailure([&] { return handle.listVersionList(filter, found); });
    if (code != ERR_NONE) {
        return code;
    }
    // Cleared only after a successful query, so on failure `days` keeps what it held.
    days.clear();
    for (const BackupVersion& version : found) {
        const QDate day = version.getDateTime().date();
        // The versions come ordered by time, so equal days are adjacent. Example: versions on day
        // 12 at 18:00 and at 09:00, and on day 3, give [12, 3].
        if (days.isEmpty() || days.back() != day) {
            days.append(day);
        }
    }
    return ERR_NONE;
}

QList<QDate> Controller::requestCalendarPage(int year, int month)
{
    QList<QDate> days;
    // With no version list, no target is open.
    if (versions.isEmpty()) {
        reportError(ERR_VERSION_NOT_EXIST);
        return days;
    }
    const ErrorCode code = calendarDays(*target, year, month, days);
    if (code != ERR_NONE) {
        reportError(code);
    }
    return days;
}

void Controller::slotCalendarPageChanged(int year, int month)
{
    // The page month is sent even when the list is empty after an error.
    emit sigSetCalendarPage(requestCalendarPage(year, month), QDate(year, month, 1));
}

Controller::ErrorCode Controller::treeLevels(BackupVersion& version, const std::set<std::string>& shares,
                                             const QString& path, QList<DataEntry>& levels)
{
    // Empty segments are dropped, so "/a//b/" and "a/b" give the same levels.
    QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // The leading empty part adds the root level. Example: "a/b" lists "", then "a", then "a/b",
    // which makes three levels; an empty path gives the root level alone.
    parts.prepend(QString());
    QString levelPath;
    levels.clear();
    for (const QString& part : parts) {
        if (!levelPath.isEmpty()) {
            levelPath += QLatin1Char('/');
        }
        levelPath += part;
        ListFileFilter filter;
        filter.clear();
        filter.path = levelPath;
        filter.entryType = 1;
        filter.limit = -1;
        DataEntry level;
        // Each level is listed with entryType 1, limit -1 and the given shares.
        const ErrorCode code = handleCallFailure([&] { return version.listFile(filter, shares, level.fileResult); });
        // On failure `levels` keeps the levels already listed.
        if (code != ERR_NONE) {
            return code;
        }
        levels.append(level);
    }
    return ERR_NONE;
}

// ---------------------------------------------------------------------------
// Account

void Controller::resetBrowseState()
{
    // Same filter state as in the constructor.
    versionFilter = ListVersionFilter();
    versionFilter.count = 0;
    fileFilter.clear();
    versions.clear();
    currentIndex = 0;
    badShares.clear();
    // A fresh handle, so `target` always points at an object.
    target = std::make_unique<BackupTarget>();
}

void Controller::slotLogout()
{
    // The account goes first, so a later cloud browse launches the wizard with cleared auth.
    authInfo.clear();
    resetBrowseState();
    emit sigChangeStackedWidget(0);
}

void Controller::slotBrowseCloudBtnPressed()
{
    // Sends the stored account; after a logout it is the cleared one.
    emit sigLaunchTargetWizard(authInfo);
}
