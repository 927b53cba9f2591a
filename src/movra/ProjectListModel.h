#pragma once

#include <QAbstractListModel>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <vector>

class PictureShelf;
class ProjectStore;

// The films of the project store as a list shows them, newest first: the project id, its title,
// a line about its frames, the address of its first frame's thumbnail ("" until it arrived; the
// error thumbnail when it does not load) and whether it is the selected film. Each build starts a
// new generation, so that a thumbnail asked for by an earlier build is dropped when it arrives.
class ProjectListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the film screens")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role { ProjectIdRole = Qt::UserRole + 1, FilmTitleRole, FrameInfoRole, ThumbnailRole, SelectedRole };
    // The line about a film of frames frames.
    using FrameInfo = std::function<QString(int frames)>;

    // providerId: the image provider that serves this list's shelf.
    explicit ProjectListModel(const QString& providerId, QObject* parent = nullptr);
    ~ProjectListModel() override;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    int count() const { return int(m_rows.size()); }

    // One row per project of the store's list, the last one first, each asking the store for
    // the thumbnail of its first frame.
    void build(ProjectStore& store, const FrameInfo& frameInfo = nullptr);
    void clear();

    // The row of project id, -1 when it has none.
    int rowOf(int id) const;
    int projectIdAt(int row) const;
    // Selects the film id (0: none) and shows the highlight.
    void select(int id);
    int selectedId() const { return m_selectedId; }
    // Tells the rows to show their look again: "active" when selected, else "inactive" (a row
    // that a swipe began on stays "down" otherwise).
    void showHighlight() { emit highlightShown(); }

    int generation() const { return m_generation; }
    std::shared_ptr<const PictureShelf> shelf() const;

signals:
    void countChanged();
    void highlightShown();

private:
    struct Row {
        int id = 0;
        QString title;
        QString frameInfo;
        QString thumbnail;
    };
    void thumbnailArrived(int projectPosition, const QImage& picture);

    QString m_providerId;
    std::shared_ptr<PictureShelf> m_shelf;
    std::vector<Row> m_rows;
    int m_selectedId = 0;
    int m_generation = 0;
};
