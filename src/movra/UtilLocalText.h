#pragma once

#include "services/Texts.h"

#include <QJsonObject>
#include <QString>

// The text table of the settings' language; every shown text is looked up here by key.
class UtilLocalText : public Texts {
public:
    void setTable(QJsonObject table) { m_table = std::move(table); }
    // The text of key, or "no: " and the key when the table lacks it.
    QString getTekst(const QString& key) const;
    QString text(const QString& key) const override { return getTekst(key); }
    bool loaded() const { return !m_table.isEmpty(); }

private:
    QJsonObject m_table;
};
