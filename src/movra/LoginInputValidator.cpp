#include "LoginInputValidator.h"

#include "TitleFilter.h"

#include <algorithm>

bool LoginInputValidator::isAllowed(Kind kind, QChar c) {
    if (kind == Kind::Name) return TitleFilter::isAllowed(c);
    const char16_t u = c.unicode();
    return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == ' ' || u == '_' ||
           u == '-' || u == '.' || u == '@';
}

QValidator::State LoginInputValidator::validate(QString& input, int&) const {
    const bool clean = std::all_of(input.begin(), input.end(), [this](QChar c) { return isAllowed(m_kind, c); });
    return clean ? Acceptable : Invalid;
}
