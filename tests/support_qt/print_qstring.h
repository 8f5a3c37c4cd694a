#pragma once

// Test failures show a QString as its text, not as a list of UTF-16 units.
#include <QString>

#include <ostream>

inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}
