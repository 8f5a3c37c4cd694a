#pragma once
// The client of the cloud portal's REST interface. Every call is synchronous:
// it waits in a local event loop on the calling thread until the reply ends
// or the request limit passes. Failures become the process-wide last error.

#include <QByteArray>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QUrlQuery>

#include "desktop/api/auth_info.h"

class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;

class BackupApi : public QObject {
    Q_OBJECT

public:
    explicit BackupApi(QObject* parent = nullptr);
    BackupApi(AuthInfo authInfo, QObject* parent);
    ~BackupApi() override;

    AuthInfo getAuthInfo() const;
    bool isValid() const;
    bool checkAndAuth();
    bool apiRequest(const QString& method, const QString& path, const QUrlQuery& query, const QByteArray& body,
                    const QJsonObject& headers, QJsonObject& reply);
    bool checkReplySucc(QNetworkReply* reply);

private:
    // Waits for the reply within the limit; false (ERR_TIMEOUT) when it passed.
    bool waitForReply(QNetworkReply* reply);
    void prepareRequest(QNetworkRequest& request) const;
    bool hasClient(int line) const;

    QNetworkAccessManager* network_ = nullptr;
    AuthInfo authInfo_;
    QString baseUrl_;
};
