#pragma once

#include <QAbstractListModel>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <vector>

// The background tracks of one mood as the picker lists them, one row per track in catalogue
// order: its id and the title its button shows.
class SoundChoiceModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the background track picker")
public:
    enum Role { TrackIdRole = Qt::UserRole + 1, ChoiceTitleRole };

    explicit SoundChoiceModel(const QString& group, QObject* parent = nullptr);

    QString group() const { return m_group; }
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The titles from their text keys; the rows whose title changes are announced.
    void setTitles(const std::function<QString(const QString& key)>& text);

private:
    struct Choice {
        int id = 0;
        QString titleKey;
        QString title;
    };

    QString m_group;
    std::vector<Choice> m_choices;
};
