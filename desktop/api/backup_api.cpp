/*
 * Sends the portal's HTTP requests synchronously from the calling thread and reports failures
 * through the shared last error. apiRequest first calls checkAndAuth, which exchanges the access
 * token for a scoped token and endpoint URL and stores them in authInfo_. It then builds the
 * request and blocks in waitForReply until the reply finishes or the timeout fires. checkReplySucc
 * turns any failed reply into an error code through setOvreBackupError. baseUrl_ is fixed at
 * construction, and a client built without an AuthInfo has no network manager, so every request
 * through it fails in hasClient.
 */
#include "desktop/api/backup_api.h"

#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QTimer>
#include <QUrl>

#include <utility>

#include "base/error_code.h"
#include "desktop/api/api_log.h"
#include "desktop/api/portal_settings.h"

using OVRE::Backup::ErrorCode;
using OVRE::Backup::setError;

namespace {

// Unit name that API_LOG writes at the start of each of this file's log lines.
constexpr const char* kUnit = "backupapi";

// Turns a failed portal reply into the last error. Only "description" of the
// error body is read; the order of the 500 rows matters where one text holds
// another ("TARGET_BUSY" is inside "TARGET_BUSY_DELETE").
void setOvreBackupError(int status, const QByteArray& body)
{
    const QJsonDocument doc = QJsonDocument::fromJson(body);
    // A body that is not a JSON object, or has no string "description", gives empty text; a 500
    // then keeps ERR_GENERAL.
    const QString description = doc.isObject() ? doc.object().value(QStringLiteral("description")).toString() : QString();

    struct Row {
        const char* text;
        ErrorCode code;
    };
    // Matched by substring anywhere in the description, and the first match wins; two different
    // texts both mean ERR_PASSWORD_INVALID.
    static const Row kServerErrors[] = {
        {"CLIENT_PERM_DENIED", OVRE::Backup::ERR_LOCAL_PERMISSION},
        {"CLIENT_NOT_EXIST", OVRE::Backup::ERR_LOCAL_NOT_EXIST},
        {"CLIENT_NOT_REGULAR", OVRE::Backup::ERR_LOCAL_NOT_REGULAR},
        {"CLIENT_NOT_DIR", OVRE::Backup::ERR_LOCAL_NOT_DIR},
        {"ENCRYPT_VERIFY_FAIL", OVRE::Backup::ERR_PASSWORD_INVALID},
        {"failed to verify password", OVRE::Backup::ERR_PASSWORD_INVALID},
        {"SERVER_NOT_EXIST", OVRE::Backup::ERR_NOT_EXIST},
        {"DEST_FILE_NOT_EXIST", OVRE::Backup::ERR_DEST_FILE_NOT_EXIST},
        {"OFFLINE", OVRE::Backup::ERR_DEST_OFFLINE},
        {"REPO_NOT_EXIST", OVRE::Backup::ERR_REPO_NOT_EXIST},
        {"REPO_PERM_DENIED", OVRE::Backup::ERR_REPO_PERMISSION},
        {"REPO_BUSY_REMOVE", OVRE::Backup::ERR_REPO_BUSY},
        {"TARGET_NOT_EXIST", OVRE::Backup::ERR_TARGET_NOT_EXIST},
        {"TARGET_PERM_DENIED", OVRE::Backup::ERR_TARGET_PERMISSION},
        {"TARGET_BROKEN", OVRE::Backup::ERR_TARGET_BROKEN},
        {"TARGET_BUSY_UNLINK", OVRE::Backup::ERR_TARGET_BUSY_UNLINK},
        {"TARGET_BUSY_DELETE", OVRE::Backup::ERR_TARGET_BUSY_DELETE},
        {"TARGET_BUSY", OVRE::Backup::ERR_TARGET_BUSY},
        {"TARGET_INVALID_OWNER", OVRE::Backup::ERR_TARGET_INVALID_OWNER},
        {"TARGET_NOT_SUPPORT", OVRE::Backup::ERR_TARGET_NOT_SUPPORT},
        {"TARGET_KEY_MISMATCH", OVRE::Backup::ERR_TARGET_KEY_MISMATCH},
        {"VERSION_NOT_EXIST", OVRE::Backup::ERR_VERSION_NOT_EXIST},
    };

    // Statuses not listed, such as 502, keep ERR_GENERAL. For example, a 500 whose description
    // reads "TARGET_BUSY_DELETE by job" stops at that row and gives ERR_TARGET_BUSY_DELETE.
    ErrorCode code = OVRE::Backup::ERR_GENERAL;
    switch (status) {
    case 400: code = OVRE::Backup::ERR_INVALID_PATH; break;
    case 401: code = OVRE::Backup::ERR_AUTH_EXPIRED; break;
    case 403:
        // Only a 403 whose description names the clock-skew exception counts as a time problem;
        // any other 403 is a plain permission error.
        code = description.contains(QLatin1String("RequestTimeTooSkewedException")) ? OVRE::Backup::ERR_TIME_SKEWED
                                                                                    : OVRE::Backup::ERR_PERMISSION;
        break;
    case 404: code = OVRE::Backup::ERR_NOT_EXIST; break;
    case 406: code = OVRE::Backup::ERR_GENERAL; break;
    case 408: code = OVRE::Backup::ERR_TIMEOUT; break;
    case 411: code = OVRE::Backup::ERR_INVALID_PARAM; break;
    case 413: code = OVRE::Backup::ERR_TOO_LARGE; break;
    case 422: code = OVRE::Backup::ERR_UNPROCESSABLE; break;
    case 429: code = OVRE::Backup::ERR_TOO_MANY_REQUESTS; break;
    case 500:
        for (const Row& row : kServerErrors) {
            if (description.contains(QLatin1String(row.text))) {
                code = row.code;
                break;
            }
        }
        break;
    case 507: code = OVRE::Backup::ERR_QUOTA; break;
    case 591: code = OVRE::Backup::ERR_SERVER_MAINTENANCE; break;
    default: break;
    }
    setError(code);
}

// Method names used only in failure log lines.
const char* operationName(QNetworkAccessManager::Operation op)
{
    switch (op) {
    case QNetworkAccessManager::HeadOperation: return "HEAD";
    case QNetworkAccessManager::GetOperation: return "GET";
    case QNetworkAccessManager::PutOperation: return "PUT";
    case QNetworkAccessManager::PostOperation: return "POST";
    case QNetworkAccessManager::DeleteOperation: return "DELETE";
    case QNetworkAccessManager::CustomOperation: return "custom";
    default: return "unknown";
    }
}

// Session keys and ids travel in queries; the log gets the address without them.
QByteArray loggableUrl(const QUrl& url)
{
    // Credentials and fragments are dropped as well, leaving scheme, host and path.
    return url.toString(QUrl::RemoveQuery | QUrl::RemoveUserInfo | QUrl::RemoveFragment).toUtf8();
}

// Qt's error text quotes the whole address; it gets the same treatment.
QByteArray loggableError(QNetworkReply* reply)
{
    const QUrl url = reply->request().url();
    const QString bare = QString::fromUtf8(loggableUrl(url));
    QString text = reply->errorString();
    // errorString may quote the address in any of these three spellings, so each one is replaced
    // with the bare form.
    for (const QString& form : {url.toString(), url.toString(QUrl::FullyEncoded), url.toDisplayString()}) {
        text.replace(form, bare);
    }
    return text.toUtf8();
}

QString stringAt(const QJsonValue& value)
{
    return value.isString() ? value.toString() : QString();
}

}  // namespace

// network_ stays null here, so hasClient refuses every request made through this client.
BackupApi::BackupApi(QObject* parent) : QObject(parent) {}

BackupApi::BackupApi(AuthInfo authInfo, QObject* parent)
    : QObject(parent), network_(new QNetworkAccessManager(this)), authInfo_(std::move(authInfo))
{
    // Computed once; nothing in this file recomputes it, so an empty result disables the client
    // for its whole life.
    baseUrl_ = authInfo_.getUrl();
}

BackupApi::~BackupApi() = default;

AuthInfo BackupApi::getAuthInfo() const
{
    return authInfo_;
}

// Accepts any one of three credential sets: key with secret, an access token, or a scoped token
// with an endpoint. A project id is required in every case.
bool BackupApi::isValid() const
{
    if (authInfo_.projectId.isEmpty()) {
        API_LOG(kUnit, "project_id is empty");
        setError(OVRE::Backup::ERR_INVALID_PARAM);
        return false;
    }
    if (!authInfo_.remoteKey.isEmpty() && !authInfo_.remoteSecret.isEmpty()) {
        return true;
    }
    if (!authInfo_.accessToken.isEmpty()) {
        return true;
    }
    if (!authInfo_.scopedToken.isEmpty() && !authInfo_.endpointUrl.isEmpty()) {
        return true;
    }
    setError(OVRE::Backup::ERR_INVALID_PARAM);
    return false;
}

// line is the caller's __LINE__, so the log shows which request found no address.
bool BackupApi::hasClient(int line) const
{
    // A default-built client, or a region that is no DNS label, has nowhere to send to.
    if (network_ != nullptr && !baseUrl_.isEmpty()) {
        return true;
    }
    filelog(3, "%s:%d no portal address", kUnit, line);
    setError(OVRE::Backup::ERR_INVALID_PARAM);
    return false;
}

void BackupApi::prepareRequest(QNetworkRequest& request) const
{
    // The process's default TLS set-up: system CAs, peer verification on.
    request.setSslConfiguration(QSslConfiguration::defaultConfiguration());
    // The manager's cookie jar is neither read nor filled automatically, so no session cookie
    // carries over between requests.
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
}

// Blocks in a nested event loop. It returns false only on timeout, after aborting the reply and
// scheduling its deletion. On true the reply is finished and still belongs to the caller.
bool BackupApi::waitForReply(QNetworkReply* reply)
{
    QTimer timer;
    timer.setSingleShot(true);
    QEventLoop loop;
    connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    QMetaObject::Connection finished = connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    timer.start(PortalSettings::requestTimeoutMs());
    // A reply that has already finished will not emit finished again, so the loop is skipped.
    if (!reply->isFinished()) {
        loop.exec();
    }
    if (!reply->isFinished() && !timer.isActive()) {
        API_LOG(kUnit, "timeout");
        setError(OVRE::Backup::ERR_TIMEOUT);
        // The finished connection is cut before abort(), which emits finished itself.
        disconnect(finished);
        reply->abort();
        reply->deleteLater();
        return false;
    }
    timer.stop();
    return true;
}

// On failure the body is read here for the log and the error mapping, so the caller cannot read it
// again.
bool BackupApi::checkReplySucc(QNetworkReply* reply)
{
    if (reply->error() == QNetworkReply::NoError) {
        return true;
    }
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray reason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray();
    const QByteArray body = reply->readAll();
    API_LOG(kUnit, "[%s %s] failed: status [%d], reason [%s], reply [%s], error [%s]", operationName(reply->operation()),
            loggableUrl(reply->request().url()).constData(), status, reason.constData(), body.constData(),
            loggableError(reply).constData());
    setOvreBackupError(status, body);
    return false;
}

// Does nothing once a project id, scoped token and endpoint are all held. Otherwise it posts the
// access token and project id to the token endpoint, and the answer fills both fields.
bool BackupApi::checkAndAuth()
{
    if (!authInfo_.projectId.isEmpty() && !authInfo_.scopedToken.isEmpty() && !authInfo_.endpointUrl.isEmpty()) {
        return true;
    }
    if (!hasClient(__LINE__)) {
        return false;
    }
    QNetworkRequest request(QUrl(baseUrl_ + QStringLiteral("/backup/v1/token")));
    prepareRequest(request);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    request.setRawHeader("X-Auth-Token", authInfo_.accessToken.toUtf8());
    QJsonObject body;
    body.insert(QStringLiteral("source"), QStringLiteral("token"));
    body.insert(QStringLiteral("project_id"), authInfo_.projectId);

    QNetworkReply* reply = network_->post(request, QJsonDocument(body).toJson(QJsonDocument::Indented));
    if (!waitForReply(reply)) {
        return false;
    }
    if (!checkReplySucc(reply)) {
        // A 404 from the token exchange means the sign-in is no longer known, so it is reported as
        // expired.
        if (OVRE::Backup::getError() == OVRE::Backup::ERR_NOT_EXIST) {
            setError(OVRE::Backup::ERR_AUTH_EXPIRED);
        }
        API_LOG(kUnit, "get auth reply failed");
        return false;
    }
    const QJsonDocument doc = QJsonDocument::fromJson(reply->readAll());
    reply->deleteLater();
    if (!doc.isObject()) {
        // Not the portal's JSON: a server fault, never a success with empty tokens.
        API_LOG(kUnit, "get auth reply is not a JSON object");
        setError(OVRE::Backup::ERR_SERVER_ERROR);
        return false;
    }
    // A key missing at any depth, or an empty array, yields an undefined value. stringAt then
    // gives empty text, and the next call repeats the exchange because endpointUrl is still empty.
    const QJsonObject data = doc.object().value(QStringLiteral("data")).toObject();
    const QJsonValue endpoint = data.value(QStringLiteral("catalog"))
                                    .toArray()
                                    .at(0)
                                    .toObject()
                                    .value(QStringLiteral("endpoints"))
                                    .toArray()
                                    .at(0)
                                    .toObject()
                                    .value(QStringLiteral("url"));
    authInfo_.scopedToken = stringAt(data.value(QStringLiteral("scoped_token")));
    authInfo_.endpointUrl = stringAt(endpoint);
    return true;
}

// Authenticates if needed, then sends one request to baseUrl_ + path with the query, body and
// extra headers. Only on success with a JSON object reply is out filled. HEAD succeeds with out
// untouched.
bool BackupApi::apiRequest(const QString& method, const QString& path, const QUrlQuery& query,
                           const QByteArray& body, const QJsonObject& headers, QJsonObject& out)
{
    if (!checkAndAuth()) {
        API_LOG(kUnit, "auth failed");
        return false;
    }
    if (!hasClient(__LINE__)) {
        return false;
    }
    QUrl url(baseUrl_ + path, QUrl::TolerantMode);
    url.setQuery(query);
    QNetworkRequest request(url);
    prepareRequest(request);
    // Content-Type is set only when there is a body, so GET and HEAD carry none.
    if (!body.isEmpty()) {
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    }
    request.setRawHeader("PORTAL-VERSION", "CumuloPortal/1.5");
    // Sent after checkAndAuth, so this is the exchanged token, not the sign-in page's token.
    request.setRawHeader("X-Auth-Token", authInfo_.scopedToken.toUtf8());
    // Extra headers come after the fixed ones, so they can replace them; non-string values become
    // empty header values.
    for (auto it = headers.begin(); it != headers.end(); ++it) {
        request.setRawHeader(it.key().toUtf8(), stringAt(it.value()).toUtf8());
    }

    QNetworkReply* reply = nullptr;
    // Methods are matched exactly and case-sensitively; "get" or "DELETE" fail as invalid
    // parameters.
    if (method == QLatin1String("HEAD")) {
        reply = network_->head(request);
    } else if (method == QLatin1String("GET")) {
        reply = network_->get(request);
    } else if (method == QLatin1String("PUT")) {
        reply = network_->put(request, body);
    } else if (method == QLatin1String("POST")) {
        reply = network_->post(request, body);
    } else {
        API_LOG(kUnit, "invalid request method [%s]", method.toUtf8().constData());
        setError(OVRE::Backup::ERR_INVALID_PARAM);
        return false;
    }
    if (!waitForReply(reply)) {
        return false;
    }
    if (!checkReplySucc(reply)) {
        API_LOG(kUnit, "backup api reply failed");
        return false;
    }
    const QByteArray replyBody = reply->readAll();
    reply->deleteLater();
    // A HEAD reply has no body to parse, so a good status is enough.
    if (method == QLatin1String("HEAD")) {
        return true;
    }
    const QJsonDocument doc = QJsonDocument::fromJson(replyBody);
    if (!doc.isObject()) {
        API_LOG(kUnit, "[%s %s] reply is not a JSON object", method.toUtf8().constData(),
                loggableUrl(url).constData());
        setError(OVRE::Backup::ERR_SERVER_ERROR);
        return false;
    }
    out = doc.object();
    return true;
}
