/*
 * Decides character by character what a title may contain; the check and the filter share
 * isAllowed, so a text that clean returns passes isClean.
 */
#include "TitleFilter.h"

#include <algorithm>

namespace TitleFilter {

bool isAllowed(QChar c) {
    const char16_t u = c.unicode();
    if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == ' ') return true;
    static constexpr char16_t letters[] = {u'æ', u'ø', u'å', u'Æ', u'Ø', u'Å',
                                           u'ä', u'ö', u'ü', u'Ä', u'Ö', u'Ü'};
    return std::find(std::begin(letters), std::end(letters), u) != std::end(letters);
}

bool isClean(const QString& text) {
    // An empty text passes, since there is no character to refuse.
    return std::all_of(text.begin(), text.end(), isAllowed);
}

QString clean(const QString& text) {
    QString kept;
    kept.reserve(text.size());
    for (QChar c : text)
        if (isAllowed(c)) kept.append(c);
    return kept;
}

} // namespace TitleFilter
