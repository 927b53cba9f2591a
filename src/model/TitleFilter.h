#pragma once

#include <QChar>
#include <QString>

// The characters a film title may be typed with: A-Z, a-z, 0-9, the space and æøå ÆØÅ äöü ÄÖÜ,
// and the longest title that can be typed.
namespace TitleFilter {

inline constexpr int MAX_LENGTH = 40;

bool isAllowed(QChar c);
bool isClean(const QString& text);
// The text without the characters that cannot be typed.
QString clean(const QString& text);

} // namespace TitleFilter
