#pragma once
// Reading the sign-in page's joined answer: access token, project id, remote
// key, remote secret and an optional region, separated by ";".

#include <QString>

#include "desktop/api/auth_info.h"

// Fills `auth` from the answer. False, with `error` set and `auth` untouched,
// when fewer than four entries arrive or the region is not one DNS label.
bool parseSignInAnswer(const QString& answer, AuthInfo& auth, QString& error);
