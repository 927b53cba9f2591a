#pragma once

#include "PictureListModel.h"

#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <vector>

class ProjectStore;

// The films of the project store as a list shows them, newest first: the project id, its title,
// a line about its frames, the address of its first frame's thumbnail ("" until it arrived; the
// error thumbnail when it does not load) and whether it is the selected film. Each build starts a
// new generation, so that a thumbnail asked for by an earlier build is dropped when it arrives.
class ProjectListModel : public PictureListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the film screens")
public:
    enum Role { ProjectIdRole = Qt::UserRole + 1, FilmTitleRole, FrameInfoRole, ThumbnailRole, SelectedRole };
    // The line about a film of frames frames.
    using FrameInfo = std::function<QString(int frames)>;

    // providerId: the image provider that serves this list's shelf.
    explicit ProjectListModel(const QString& providerId, QObject* parent = nullptr);
    ~ProjectListModel() override;

    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    int count() const override { return int(m_rows.size()); }

    // One row per project of the store's list, the last one first, each asking the store for
    // the thumbnail of its first frame.
    void build(ProjectStore& store, const FrameInfo& frameInfo = nullptr);
    void clear();

    // The row of project id, -1 when it has none.
    int rowOf(int id) const override;
    int projectIdAt(int row) const;

private:
    struct Row {
        int id = 0;
        QString title;
        QString frameInfo;
        QString thumbnail;
    };
    void thumbnailArrived(int projectPosition, const QImage& picture);

    std::vector<Row> m_rows;
};
