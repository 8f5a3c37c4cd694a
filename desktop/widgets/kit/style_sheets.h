#pragma once
// The built-in style sheets of the desktop program, by style id, unscaled.

#include <QString>

// Styles 0 to 22 and 65; an empty text for any other id. Styles 2, 3, 21 and 22
// take marginRight as their right margin in pixels; the others ignore it.
QString builtInStyleSheet(int id, double marginRight);
