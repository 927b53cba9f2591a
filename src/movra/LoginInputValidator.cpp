/*
 * Checks just the characters an edit added, found by comparing the new text with the last accepted
 * one, and answers Acceptable or Invalid.
 */
#include "LoginInputValidator.h"

#include "QuickTitleValidator.h"
#include "model/TitleFilter.h"

#include <algorithm>

bool LoginInputValidator::isAllowed(Kind kind, QChar c) {
    if (kind == Kind::Name) return TitleFilter::isAllowed(c);
    const char16_t u = c.unicode();
    return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == ' ' ||
           u == '_' || u == '-' || u == '.' || u == '@';
}

QValidator::State LoginInputValidator::validate(QString& input, int&) const {
    const QString added = QuickTitleValidator::inserted(m_accepted, input);
    const auto allowed = [this](QChar c) { return isAllowed(m_kind, c); };
    if (!std::all_of(added.begin(), added.end(), allowed)) return Invalid;
    // Moves on only with an accepted change, so a refused edit leaves the text to compare with as
    // it was.
    m_accepted = input;
    return Acceptable;
}
