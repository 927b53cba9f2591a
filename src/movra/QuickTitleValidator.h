#pragma once

#include <QString>
#include <QValidator>

// The typing rule of the title field. Only what the user adds is checked: characters outside
// TitleFilter and text beyond TitleFilter::MAX_LENGTH are refused, while a title the program
// placed in the field stays as it is (also when it holds other characters or is longer).
class QuickTitleValidator : public QValidator {
    Q_OBJECT
public:
    explicit QuickTitleValidator(QObject* parent = nullptr) : QValidator(parent) {}

    // The text the program is about to put into the field; it counts as accepted.
    void setAccepted(const QString& text) { m_accepted = text; }
    QString accepted() const { return m_accepted; }

    State validate(QString& input, int& pos) const override;

    // The characters of after that are not in before: what one edit put in.
    static QString inserted(const QString& before, const QString& after);

private:
    // The field's text after the last accepted change. Qt undoes a refused change, so the
    // field then holds this text again.
    mutable QString m_accepted;
};
