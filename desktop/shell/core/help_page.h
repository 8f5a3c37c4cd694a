#pragma once
// Where the help window finds its page: "help/<folder>/varnel.html" beside the
// executable. Thirteen languages have a page of their own; the others, and any
// language whose page is missing, show the English one.

#include <QString>

// The help folder of a catalogue code: "deu" -> "ger", "fra" -> "fre",
// "esn" -> "spn", the eight languages without a page -> "enu", others as given.
QString helpFolderForLanguage(const QString& code);

// The page of `code` under `programDir`, or the English page when that one does
// not exist. The English path comes back even when it is missing too; the help
// window then stays empty.
QString helpPagePath(const QString& programDir, const QString& code);

// helpPagePath for the running program's folder and the interface language.
QString helpPagePath();
