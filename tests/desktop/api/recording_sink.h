#pragma once
// What a copy reports when it runs on the test's own thread, and the error
// texts the copy tests hand it: "error <code>", so that a message shows
// which code it was told with.

#include <QString>
#include <QStringList>

#include <string>
#include <vector>

#include "base/error_code.h"
#include "desktop/api/copy_progress.h"

namespace ApiTest {

struct RecordingSink : CopyProgress {
    bool update(const std::string&, qint64, qint64, qint64) override
    {
        ++updates;
        return true;
    }
    void raiseError(const QString& text, OVRE::Backup::ErrorCode code) override
    {
        errors << text;
        codes.push_back(code);
    }
    void closeProgress() override { ++closes; }

    int updates = 0;
    int closes = 0;
    QStringList errors;
    std::vector<OVRE::Backup::ErrorCode> codes;
};

inline QString errorText(OVRE::Backup::ErrorCode code)
{
    return QStringLiteral("error %1").arg(static_cast<int>(code));
}

}  // namespace ApiTest
