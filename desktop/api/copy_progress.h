#pragma once
// Where a copy reports to. Every copy ends with exactly one call:
// closeProgress on success, raiseError on a partial copy or a failure.
// raiseError carries the error's code (ERR_NONE for a partial copy), so the
// window decides on it and not on whatever another thread left as the last
// error meanwhile.

#include <string>

#include <QString>
#include <QtGlobal>

#include "base/error_code.h"

class CopyProgress {
public:
    virtual ~CopyProgress();
    // The entry being restored, its size, its bytes done so far, the bytes of
    // the whole copy. True to go on.
    virtual bool update(const std::string& path, qint64 size, qint64 done, qint64 total) = 0;
    virtual void raiseError(const QString& text, OVRE::Backup::ErrorCode code) = 0;
    virtual void closeProgress() = 0;
};
