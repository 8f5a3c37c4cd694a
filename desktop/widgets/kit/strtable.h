#pragma once
// The interface texts: one table of English source texts and keys. A text is
// translated each time it is asked for, in the context "global", through the
// translator start-up installed, so the table itself never changes language.

#include <QString>

class StrTable {
public:
    static constexpr int kSize = 160;

    StrTable() = delete;

    // Fills both columns; start-up calls it once before other threads exist.
    static void InitStrTable();

    // Entry `index` translated, with the escapes "\n" and "\t" unescaped.
    static QString LoadStr(int index);
    // LoadStr(index) re-flowed by WrapText.
    static QString LoadStrWordWrap(int index, unsigned long width);
    // First index whose key equals `key` ignoring case, or -1.
    static int LookupStrID(QString key);

    // Breaks `text` into lines of about `width` UTF-8 bytes: a line feed goes in
    // front of the word during which the byte count reaches the width. Counting
    // is in bytes, cutting only between characters.
    static QString WrapText(const QString& text, unsigned long width);

    static const char* stab[kSize];  // English source texts
    static const char* ktab[kSize];  // keys: lower-case ASCII words
};
