/*
 * A gtest fixture that launches a Python helper process for each test. The helper gets the temp
 * directory for its TLS files, a state JSON file and a journal file. SetUp writes the state first,
 * because the helper is given its path. SetUp then reads the port from the helper's first stdout
 * line, optionally trusts its CA, and points PortalSettings at it. TearDown resets those settings
 * and the default TLS configuration, then kills the process. journal and header let tests inspect
 * the requests the helper recorded.
 */
#pragma once
// The portal stand-in (tests/support/portal_standin.py) as a fixture: starts
// it on loopback with a throw-away CA, trusts that CA in this process only,
// points the portal address at it and reads back what it received.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QString>

#include <string>

#include "base/error_code.h"
#include "desktop/api/auth_info.h"
#include "desktop/api/portal_settings.h"
#include "support/temp_dir.h"

namespace ApiTest {

class PortalTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Clears the global error, so lastError reflects only this test.
        OVRE::Backup::setError(OVRE::Backup::ERR_NONE);
        root = QString::fromStdString(dir.path());
        state = defaultState();
        writeState();
        standin.setProgram(QStringLiteral("/usr/bin/python3"));
        standin.setArguments({QStringLiteral(OVRE_PORTAL_STANDIN), QStringLiteral("--tls-dir"), root,
                              QStringLiteral("--state"), root + "/state.json", QStringLiteral("--journal"),
                              root + "/journal.jsonl"});
        // The helper's stderr goes to the test output, which keeps stdout free for the PORT line.
        standin.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        standin.start();
        ASSERT_TRUE(standin.waitForStarted(10000));
        ASSERT_TRUE(standin.waitForReadyRead(30000));
        const QByteArray line = standin.readLine().trimmed();
        ASSERT_TRUE(line.startsWith("PORT ")) << line.constData();
        // For example, "PORT 8443" gives mid(5) = "8443" and a port of 8443.
        port = line.mid(5).toInt();
        if (trustTestCa) {
            trustCa();
        }
        PortalSettings::setBaseUrlOverride(QStringLiteral("https://localhost:%1").arg(port));
        PortalSettings::setRequestTimeoutMs(20000);
    }

    void TearDown() override
    {
        // Resets the process-wide overrides so later tests do not reach a dead port.
        PortalSettings::setBaseUrlOverride(QString());
        PortalSettings::setRequestTimeoutMs(0);
        // savedTls was captured when the fixture was built, before trustCa changed the default.
        QSslConfiguration::setDefaultConfiguration(savedTls);
        standin.kill();
        standin.waitForFinished(5000);
    }

    static QJsonObject defaultState()
    {
        return QJsonObject{
            {"project_id", "proj-7"},
            {"access_token", "access-AAA"},
            {"scoped_token", "scoped-BBB"},
            {"endpoint_url", "http://127.0.0.1:1/v1/AUTH_test"},
            {"account", QJsonObject{{"email", "ann@example.org"}, {"full_name", "Ann Example"}, {"language", "de"}}},
            {"targets", QJsonArray{}},
        };
    }

    // Overwrites state.json with whatever state currently holds.
    void writeState()
    {
        QFile file(root + "/state.json");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QJsonDocument(state).toJson());
    }

    // The stand-in's CA joins the process's default TLS set-up for this test only.
    void trustCa()
    {
        // The temp directory must contain exactly one CA certificate.
        QList<QSslCertificate> ca = QSslCertificate::fromPath(root + "/ca.crt");
        ASSERT_EQ(ca.size(), 1);
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setCaCertificates(tls.caCertificates() + ca);
        QSslConfiguration::setDefaultConfiguration(tls);
    }

    // Uses the same project id and access token as defaultState.
    AuthInfo signIn() const
    {
        AuthInfo auth;
        auth.projectId = QStringLiteral("proj-7");
        auth.accessToken = QStringLiteral("access-AAA");
        return auth;
    }

    // A missing journal file gives an empty list. Blank lines are skipped, and a line that does
    // not parse becomes an empty object.
    QList<QJsonObject> journal() const
    {
        QList<QJsonObject> out;
        QFile file(root + "/journal.jsonl");
        if (!file.open(QIODevice::ReadOnly)) {
            return out;
        }
        while (!file.atEnd()) {
            const QByteArray line = file.readLine().trimmed();
            if (!line.isEmpty()) {
                out.append(QJsonDocument::fromJson(line).object());
            }
        }
        return out;
    }

    // Header names are matched case-insensitively. "<absent>" distinguishes a missing header from
    // one with an empty value.
    static QString header(const QJsonObject& entry, const char* name)
    {
        const QJsonObject headers = entry.value("headers").toObject();
        for (auto it = headers.begin(); it != headers.end(); ++it) {
            if (it.key().compare(QLatin1String(name), Qt::CaseInsensitive) == 0) {
                return it.value().toString();
            }
        }
        return QStringLiteral("<absent>");
    }

    static int lastError()
    {
        return static_cast<int>(OVRE::Backup::getError());
    }

    // When false at SetUp, the CA is not added, so TLS connections to the helper should fail
    // verification.
    bool trustTestCa = true;
    TestSupport::TempDir dir;
    QString root;
    QJsonObject state;
    QProcess standin;
    int port = 0;
    QSslConfiguration savedTls = QSslConfiguration::defaultConfiguration();
};

}  // namespace ApiTest
