#pragma once
// The path an open request carries for a file the user chose or passed: a
// ".bkpi" file (suffix in exactly this case) stands for its folder, the POSIX
// dirname; anything else, a ".tsr" file or a folder, goes as it is. A
// relative path stays relative.

#include <QString>

QString openRequestPath(const QString& chosen);
