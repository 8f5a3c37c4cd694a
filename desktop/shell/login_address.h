#pragma once
// Where the cloud sign-in page lives: the locale segment for the interface
// language, the test host when the marker file of isTestEnv() is present, and
// the page address built from both.

#include <QString>
#include <QUrl>

// The page's locale segment for an interface language code; "en-global" for
// a code we do not know.
QString loginLocaleSegment(const QString& language_code);

// https://<host>/<segment>/wjx/?version=Varnel/3.0.0-2072, the host being
// the test host when `test_env` is set.
QUrl loginPageUrl(const QString& language_code, bool test_env);

// The two hosts; the environment variables "VARNEL_SIGNIN_HOST" and
// "VARNEL_SIGNIN_TEST_HOST" replace the built-in defaults.
QString loginHost();
QString loginTestHost();
