#pragma once
// Listing answers as the controller sends them, built in memory: the widgets
// read only names, types, sizes, times and the damaged marks of the entries.

#include <QDateTime>
#include <QString>

#include "desktop/shell/core/data_entry.h"

namespace widgets_test {

inline BackupFile entryOf(const QString& name, const QString& type, bool bad = false, quint64 size = 0,
                          const QDateTime& mtime = QDateTime())
{
    BackupFile file;
    file.setName(name);
    file.setType(type);
    file.setBad(bad);
    file.setSize(size);
    file.setMTime(mtime);
    return file;
}

inline DataEntry listingOf(const QString& folder, const QList<BackupFile>& files, const QString& host = "host")
{
    DataEntry entry;
    entry.fileResult.exists = true;
    entry.fileResult.path = folder;
    entry.fileResult.hostName = host;
    entry.fileResult.files = files;
    entry.fileResult.total = static_cast<quint32>(files.size());
    return entry;
}

inline QList<BackupFile> foldersNamed(const QStringList& names, const QString& type = "Folder")
{
    QList<BackupFile> files;
    for (const QString& name : names) {
        files << entryOf(name, type);
    }
    return files;
}

}  // namespace widgets_test
