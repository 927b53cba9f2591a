#pragma once

#include "PictureListModel.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <vector>

// The studio server's tutorial films: all of the list, and as rows those of the chosen category
// in the list's order, each with its id, its title, the address of its thumbnail ("" until it
// arrived) and whether it is the chosen film. Each new list starts a new generation, so that a
// thumbnail asked for by an earlier list is told apart when it arrives.
class InspirationFilmModel : public PictureListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the tips page")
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

    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    int count() const override { return int(m_shown.size()); }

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
    int rowOf(int id) const override;
    int filmIdAt(int row) const;

private:
    std::vector<Film> m_films;
    std::vector<int> m_shown; // positions in m_films
};
