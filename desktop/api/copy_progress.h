#pragma once
// Where a copy reports to. Every copy ends with exactly one call:
// closeProgress on success, raiseError on a partial copy or a failure.

#include <string>

#include <QString>
#include <QtGlobal>

class CopyProgress {
public:
    virtual ~CopyProgress();
    // The entry being restored, its size, its bytes done so far, the bytes of
    // the whole copy. True to go on.
    virtual bool update(const std::string& path, qint64 size, qint64 done, qint64 total) = 0;
    virtual void raiseError(const QString& text) = 0;
    virtual void closeProgress() = 0;
};
