#pragma once
// The cloud sign-in record: what the sign-in page gave and what the portal's
// token exchange added. A plain value that crosses threads in queued signals.

#include <QMetaType>
#include <QString>

struct AuthInfo {
    QString remoteKey;
    QString remoteSecret;
    QString projectId;
    QString accessToken;  // from the sign-in page
    QString scopedToken;  // from the portal's token exchange
    QString endpointUrl;  // from the same exchange
    QString region = QStringLiteral("eu");

    // Six empty texts and the region "eu" again.
    void clear();

    // "https://<label>.<region>.<domain>"; empty when the region is not one
    // DNS label, so no request can go to a host the sign-in answer made up.
    QString getUrl() const;
};

// True when an entry named "@Cumulo_TEST" (any kind, a dangling link too) is
// in the current working folder: the sign-in page and the portal then use the
// service's test hosts. Asked afresh on every call.
bool isTestEnv();

// One DNS label: 1 to 63 letters, digits or '-', no '-' at either end.
bool isDnsLabel(const QString& text);

Q_DECLARE_METATYPE(AuthInfo)
