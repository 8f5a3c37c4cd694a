#include "desktop/api/backup_file_impl.h"

#include <unistd.h>

#include <QStringList>
#include <QUrl>

#include "backup/file_manager.h"
#include "base/compress.h"
#include "base/error_code.h"
#include "base/path/path_util.h"
#include "desktop/api/api_log.h"
#include "desktop/api/copy_progress.h"
#include "desktop/api/copy_texts.h"
#include "managers/file_manager_vevaduvor.h"
#include "managers/image_fm_local.h"
#include "ovrededup/protocol/cancel_signal.h"
#include "ovrededup/protocol/restore_records.h"
#include "ovrededup/session/error_conversion.h"

using namespace OVRE::Backup;

namespace {

constexpr const char* kUnit = "backupfileimpl";

// The entries left out, one per line, each line begun with "<br>"; a last
// line "…" when there were more than the names kept.
QString leftOutLines(const Protocol::LeftOutEntries& leftOut)
{
    QString lines;
    for (const std::string& name : leftOut.names) {
        lines += QStringLiteral("<br>") + QString::fromStdString(name).toHtmlEscaped();
    }
    if (leftOut.count > leftOut.names.size()) {
        lines += QStringLiteral("<br>\u2026");
    }
    return lines;
}

// "<br>" and a folder whose attributes were not set, with those it kept.
QString folderLine(const Protocol::FoldersWithoutAttributes::Folder& folder)
{
    using DesktopApi::CopyAttribute;
    const struct {
        unsigned part;
        CopyAttribute attribute;
    } parts[] = {{ClientRestore::META_OWNER, CopyAttribute::Owner},
                 {ClientRestore::META_MODE, CopyAttribute::Permissions},
                 {ClientRestore::META_TIMES, CopyAttribute::Times}};
    QStringList notSet;
    for (const auto& part : parts) {
        if ((folder.notSet & part.part) != 0) {
            notSet << DesktopApi::attributeNameText(part.attribute);
        }
    }
    return QStringLiteral("<br>") + QString::fromStdString(folder.where).toHtmlEscaped() + QStringLiteral(" (") +
           notSet.join(QStringLiteral(", ")).toHtmlEscaped() + QStringLiteral(")");
}

// The folders whose attributes were not set, after a line that says so; empty without any.
QString foldersWithoutAttributesLines(const Protocol::FoldersWithoutAttributes& folders)
{
    if (folders.count == 0) {
        return QString();
    }
    QString lines = QStringLiteral("<br>") + DesktopApi::foldersWithoutAttributesText();
    for (const auto& folder : folders.folders) {
        lines += folderLine(folder);
    }
    if (folders.count > folders.folders.size()) {
        lines += QStringLiteral("<br>\u2026");
    }
    return lines;
}

// The text of the current last error, then the line naming the entry when
// given, else the path the error names (a destination item, a cache folder).
void reportFailure(CopyProgress* progress, const QString& entryLine = QString())
{
    const ErrorCode code = getError();
    const std::string path = getErrorPath();
    const QString line = !entryLine.isEmpty() || path.empty()
                             ? entryLine
                             : QStringLiteral("<br>") + QString::fromStdString(path).toHtmlEscaped();
    progress->raiseError(DesktopApi::errorString(code) + line, code);
    API_LOG(kUnit, "recv failed");
}

// A partial session that restored nothing wrote nothing: the copy of the
// selected entry failed, for the reason its first entry was left out, naming
// the destination that could not be written, or else the entry.
void reportPartial(const FileManagerImage& fm, bool local, CopyProgress* progress, const std::string& source)
{
    uint64_t restored = 0;
    Protocol::LeftOutEntries leftOut;
    fm.getSessionOutcome(restored, leftOut);
    const ErrorCode why = static_cast<ErrorCode>(getErrorCodeByHeader(leftOut.firstResult, local));
    if (restored == 0) {
        const std::string& named = leftOut.firstFailedAtDestination ? leftOut.names.front() : source;
        setError(why);
        reportFailure(progress, QStringLiteral("<br>") + QString::fromStdString(named).toHtmlEscaped());
        return;
    }
    Protocol::FoldersWithoutAttributes folders;
    fm.getFoldersWithoutAttributes(folders);
    progress->raiseError(partialCopyMessage(source, leftOut, DesktopApi::errorString(why), folders), ERR_NONE);
    API_LOG(kUnit, "partially restore");
}

void reportSuccess(CopyProgress* progress)
{
    progress->closeProgress();
    API_LOG(kUnit, "recv done");
}

// Every entry arrived: said only when some folder kept attributes of its own.
void reportCopied(const FileManagerImage& fm, CopyProgress* progress, const std::string& source)
{
    Protocol::FoldersWithoutAttributes folders;
    fm.getFoldersWithoutAttributes(folders);
    if (folders.count == 0) {
        reportSuccess(progress);
        return;
    }
    progress->raiseError(DesktopApi::copyDoneText().arg(QString::fromStdString(source).toHtmlEscaped()) +
                             foldersWithoutAttributesLines(folders),
                         ERR_NONE);
    API_LOG(kUnit, "recv done, attributes of %llu folder(s) not set", static_cast<unsigned long long>(folders.count));
}

void recvOptionsOf(const QString& type, bool overwrite, CopyProgress* progress, FileManager::RecvOptions& options)
{
    // Case-sensitive: a share at the root or a file is never recursive.
    if (type == QLatin1String("Folder")) {
        options.setRecursive(true);
    }
    options.setMetaData(true);
    options.setEnablePartial(true);
    options.setSkipInconFile(false);
    options.setOverWrite(overwrite);
    options.setProgressHook([progress](const std::string& path, long long size, long long done, long long total) {
        return progress->update(path, size, done, total);
    });
}

}  // namespace

QString partialCopyMessage(const std::string& source, const Protocol::LeftOutEntries& leftOut, const QString& reason,
                           const Protocol::FoldersWithoutAttributes& folders)
{
    QString message = DesktopApi::copyPartialText().arg(QString::fromStdString(source).toHtmlEscaped());
    if (!reason.isEmpty()) {
        message += QStringLiteral("<br>") + reason.toHtmlEscaped();
    }
    message += leftOutLines(leftOut);
    message += foldersWithoutAttributesLines(folders);
    const std::string logPath = Path::getLogPath();
    if (!logPath.empty() && access(logPath.c_str(), F_OK) == 0 && access(logPath.c_str(), W_OK) == 0) {
        // In double quotes: the escaping of the markup covers those, and a
        // file name may hold a single one.
        const QUrl log = QUrl::fromLocalFile(QString::fromStdString(logPath));
        message += QStringLiteral("<br><a style='white-space:nowrap' href=\"%1\">Log</a>")
                       .arg(QString::fromLatin1(log.toEncoded()).toHtmlEscaped());
    } else {
        message += QStringLiteral("<br>") + DesktopApi::logFileNotWritableText();
    }
    return message;
}

void BackupFileImpl::copy(const QString& destination, bool overwrite, CopyProgress* progress)
{
    const std::string source = Path::join(prefix, name.toStdString());
    if (repo.isVevaDuvorRepo()) {
        FileManagerVevaDuvor fm(repo, targetId, versionInfo.id.id);
        if (!fm.setTransferOption(cloudTask())) {
            API_LOG(kUnit, "fm set transfer option failed");
        }
        runCopy(fm, destination, overwrite, progress,
                [&](const std::string& local, const FileManager::RecvOptions& options) {
                    return fm.recvEx(source, local, options, bkpInfo.uniKey, sessionInfo.password);
                });
        return;
    }
    FileManagerImageBrowseLocal fm(repo, targetId, versionInfo.id.id);
    runCopy(fm, destination, overwrite, progress,
            [&](const std::string& local, const FileManager::RecvOptions& options) {
                return fm.recvEx(source, local, options, restoreKey);
            });
}

Task BackupFileImpl::cloudTask() const
{
    Task task;
    task.setTargetId(targetId);
    task.setName("VWK_" + targetId);
    task.setUniKey(bkpInfo.uniKey);
    task.setDataEnc(bkpInfo.dataEnc);
    task.setCompressType(bkpInfo.dataComp ? COMPRESS_LZ4 : COMPRESS_NONE);
    return task;
}

void BackupFileImpl::runCopy(FileManagerImage& fm, const QString& destination, bool overwrite, CopyProgress* progress,
                             const Receive& receive)
{
    if (!fm.isValid()) {
        API_LOG(kUnit, "fm is invalid");
        reportFailure(progress);
        return;
    }
    const std::string source = Path::join(prefix, name.toStdString());
    const std::string local = destination.toStdString();
    API_LOG(kUnit, "recvEx %s -> %s", printable(source).c_str(), printable(local).c_str());
    if (bkpInfo.dataEnc) {
        fm.setDataEnc(true);
        fm.setBrowseKey(bkpInfo.uniKey, restoreKey);
    }
    FileManager::RecvOptions options;
    recvOptionsOf(type, overwrite, progress, options);
    // A cancel raised before the session (while the copy is being set up)
    // ends the copy here; one raised later is taken by the running phase.
    fm.setCancelHook([] { return Protocol::CancelSignal::takePending(); });

    if (!receive(local, options)) {
        reportFailure(progress);
        return;
    }
    if (!fm.getProgress()) {
        // Nothing was selected for restore (a share whose name is taken by a
        // kept file): no session ran, and nothing failed.
        reportSuccess(progress);
        return;
    }
    bool inServer = true;
    const Header_Result result = fm.getHeaderResult(inServer);
    if (result == Header::ST_PARTIAL) {
        reportPartial(fm, !inServer, progress, source);
        return;
    }
    if (result != Header::ST_SUCCESS) {
        // Never report a session that did not succeed as a copy.
        setError(static_cast<ErrorCode>(getErrorCodeByHeader(result, !inServer)));
        reportFailure(progress);
        return;
    }
    if (Protocol::CancelSignal::takePending()) {
        // The cancel came after the last phase had run: the user asked to
        // stop, so the copy is not reported as done.
        setError(ERR_CANCEL);
        reportFailure(progress);
        return;
    }
    reportCopied(fm, progress, source);
}
