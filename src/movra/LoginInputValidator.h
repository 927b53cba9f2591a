#pragma once

#include <QChar>
#include <QString>
#include <QValidator>

// The typing rule of the login form's inputs (and of the export title): a typed character
// outside the input's set is dropped. Names and passwords take A-Z, a-z, 0-9, the space and
// æøå ÆØÅ äöü ÄÖÜ; e-mail addresses A-Z, a-z, 0-9, the space and _ - . @. Only what an edit adds
// is checked, so text the program placed in the input (a stored name or title) neither is
// refused nor lets later edits through unchecked. One validator per input: it follows the
// input's text.
class LoginInputValidator : public QValidator {
    Q_OBJECT
public:
    enum class Kind { Name, Email };
    explicit LoginInputValidator(Kind kind, QObject* parent = nullptr) : QValidator(parent), m_kind(kind) {}

    // The text the program is about to put into the input; it counts as accepted.
    void setAccepted(const QString& text) { m_accepted = text; }

    State validate(QString& input, int& pos) const override;
    static bool isAllowed(Kind kind, QChar c);

private:
    Kind m_kind;
    // The input's text after the last accepted change. Qt undoes a refused change, so the input
    // then holds this text again.
    mutable QString m_accepted;
};
