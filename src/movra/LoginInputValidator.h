#pragma once

#include <QChar>
#include <QString>
#include <QValidator>

// The typing rule of the login form's inputs (and of the export title): a typed character
// outside the input's set is dropped. Names and passwords take A-Z, a-z, 0-9, the space and
// æøå ÆØÅ äöü ÄÖÜ; e-mail addresses A-Z, a-z, 0-9, the space and _ - . @.
class LoginInputValidator : public QValidator {
    Q_OBJECT
public:
    enum class Kind { Name, Email };
    explicit LoginInputValidator(Kind kind, QObject* parent = nullptr) : QValidator(parent), m_kind(kind) {}

    State validate(QString& input, int& pos) const override;
    static bool isAllowed(Kind kind, QChar c);

private:
    Kind m_kind;
};
