#pragma once
// The cloud sign-in record: what the sign-in page gave and what the portal's
// token exchange added. A plain value that crosses threads in queued signals.

#include <QMetaType>
#include <QString>

struct AuthInfo {
    QString remoteKey;
    QString remoteSecret;
    QString projectId;
    QString accessToken;   // from the sign-in page
    QString scopedToken;   // from the portal's token exchange
    QString endpointUrl;   // from the same exchange
    QString region = QStringLiteral("eu");

    // Six empty texts and the region "eu" again.
    void clear();
};

Q_DECLARE_METATYPE(AuthInfo)
