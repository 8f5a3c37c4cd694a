#pragma once
// What the cloud managers share about the portal: the sign-in record kept in
// a cloud repository's options, and the addresses of a target's resources.

#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <string>

#include "backup/repository.h"
#include "desktop/api/auth_info.h"

namespace CloudPortal {

// The record stored by the target implementation: remote key and secret,
// project id, scoped token, endpoint URL and region ("eu" when absent); the
// sign-in page's access token is never stored.
AuthInfo authInfoFromRepository(const OVRE::Backup::Repository& repo);

// A JSON number truncated toward zero; 0 for anything else, the int64 limits
// for numbers beyond them.
qint64 wholeNumber(const QJsonValue& value);

// UTF-8 bytes other than A-Z a-z 0-9 - . _ ~ as "%XX".
QString percentEncoded(const QString& text);

// "/backup/v1/resource/<project>/<id>/..." with every id percent-encoded, so
// that no name from the portal or the user can change the path's shape.
QString resourcePath(const QString& projectId, const QStringList& ids);

}  // namespace CloudPortal
