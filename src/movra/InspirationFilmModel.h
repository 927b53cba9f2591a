#pragma once

#include <QAbstractListModel>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <vector>

class PictureShelf;

// The studio server's tutorial films: all of the list, and as rows those of the chosen category
// in the list's order, each with its id, its title, the address of its thumbnail ("" until it
// arrived) and whether it is the chosen film. Each new list starts a new generation, so that a
// thumbnail asked for by an earlier list is told apart when it arrives.
class InspirationFilmModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the tips page")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role { FilmIdRole = Qt::UserRole + 1, FilmTitleRole, ThumbnailRole, SelectedRole };

    // One film of the server's list.
    struct Film {
        QJsonObject data;
        int id = 0;
        QString thumbnail;
    };

    // providerId: the image provider that serves this list's shelf.
    explicit InspirationFilmModel(const QString& providerId, QObject* parent = nullptr);
    ~InspirationFilmModel() override;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    int count() const { return int(m_shown.size()); }

    // A new list: no category chosen, no rows yet.
    void setFilms(const QJsonArray& list);
    void clear() { setFilms({}); }
    const std::vector<Film>& films() const { return m_films; }
    // The rows become the films whose "category" is key; none is chosen.
    void showCategory(const QString& key);
    // The picture of film id arrived.
    void setThumbnail(int id, const QImage& picture);
    // The position of film id in the whole list, -1 when it is not in it.
    int indexOf(int id) const;
    // The row of film id, -1 when it is not shown.
    int rowOf(int id) const;
    int filmIdAt(int row) const;
    // Chooses film id (0: none) and shows the highlight.
    void select(int id);
    int selectedId() const { return m_selectedId; }
    // Tells the rows to show their look again: "active" when chosen, else "inactive".
    void showHighlight() { emit highlightShown(); }

    int generation() const { return m_generation; }
    std::shared_ptr<const PictureShelf> shelf() const;

signals:
    void countChanged();
    void highlightShown();

private:
    QString m_providerId;
    std::shared_ptr<PictureShelf> m_shelf;
    std::vector<Film> m_films;
    std::vector<int> m_shown; // positions in m_films
    int m_selectedId = 0;
    int m_generation = 0;
};
