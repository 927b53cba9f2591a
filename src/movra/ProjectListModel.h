#pragma once

#include "PictureListModel.h"
#include "model/ProjectStore.h"

#include <QJsonObject>

#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <vector>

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
    // The line about a film in the bin: its frames and the milliseconds before it goes.
    using BinInfo = std::function<QString(int frames, qint64 remainingMs)>;
    // One row per film of the store's recycle bin, the last deleted first; a row's id is the
    // film's position in the bin plus one.
    void buildBin(ProjectStore& store, const BinInfo& info);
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
    using Loader = std::function<void(int position, ProjectStore::ThumbnailLoaded)>;
    // Rows for records, the last first, each made by rowOf, and their thumbnails asked of load.
    void fill(ProjectStore& store, const std::vector<QJsonObject>& records,
              const std::function<Row(int position, const QJsonObject&)>& rowOf, const Loader& load);
    void thumbnailArrived(int projectPosition, const QImage& picture);

    std::vector<Row> m_rows;
};
