#pragma once

#include <QJsonObject>
#include <QString>

class Movra;

// The text table of the settings' language; every shown text is looked up here by key.
class UtilLocalText {
public:
    void setParameters(Movra* controller);
    // The text of key, or "no: " and the key when the table lacks it.
    QString getTekst(const QString& key) const;
    bool loaded() const { return !m_table.isEmpty(); }

private:
    QJsonObject m_table;
};
