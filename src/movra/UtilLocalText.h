#pragma once

#include <QJsonObject>
#include <QString>

// The text table of the settings' language; every shown text is looked up here by key.
class UtilLocalText {
public:
    void setTable(QJsonObject table) { m_table = std::move(table); }
    // The text of key, or "no: " and the key when the table lacks it.
    QString getTekst(const QString& key) const;
    bool loaded() const { return !m_table.isEmpty(); }

private:
    QJsonObject m_table;
};
