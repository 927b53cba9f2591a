/*
 * Finds what one edit added to the title by comparing it with the last accepted text, and accepts
 * or refuses the edit on that part.
 */
#include "QuickTitleValidator.h"

#include "model/TitleFilter.h"

#include <algorithm>

QString QuickTitleValidator::inserted(const QString& before, const QString& after) {
    const qsizetype shorter = std::min(before.size(), after.size());
    qsizetype prefix = 0;
    while (prefix < shorter && before[prefix] == after[prefix])
        ++prefix;
    qsizetype suffix = 0;
    // The suffix may not overlap the prefix: "aa" to "aaa" has prefix 2 and suffix 0, which leaves
    // one added "a".
    while (suffix < shorter - prefix &&
           before[before.size() - 1 - suffix] == after[after.size() - 1 - suffix])
        ++suffix;
    return after.mid(prefix, after.size() - prefix - suffix);
}

QValidator::State QuickTitleValidator::validate(QString& input, int&) const {
    const QString added = inserted(m_accepted, input);
    if (!TitleFilter::isClean(added)) return Invalid;
    // Longer than the limit only by text the program put there.
    const qsizetype limit = std::max<qsizetype>(TitleFilter::MAX_LENGTH, m_accepted.size());
    // A pure deletion adds nothing, so an overlong title can still be shortened.
    if (!added.isEmpty() && input.size() > limit) return Invalid;
    m_accepted = input;
    return Acceptable;
}
