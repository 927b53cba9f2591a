#pragma once

#include "platform/JpegCodec.h"

#include <QAbstractListModel>
#include <QByteArray>
#include <QImage>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <set>
#include <vector>

class FilmSession;

// The frames of the timeline strip, one row per frame in timeline order: its image id, the
// address its thumbnail is drawn from and whether its edit panel is open. A row keeps its
// thumbnail as JPEG bytes and holds decoded pixels only until they are let go (the strip lets go
// of those far from its window); the strip's image provider decodes a thumbnail when a delegate
// asks for it.
//
// It follows the open film (follow): a row for each frame of the film whose thumbnail has
// arrived, in the film's order, so that the strip grows as a film's thumbnails load.
class TimelineFrames : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("the frames of the timeline strip")
public:
    enum Role { FrameIdRole = Qt::UserRole + 1, ThumbSourceRole, SelectedRole };

    // The name of the image provider the thumbnails are drawn from (image://strip/<id>/<revision>).
    static constexpr const char* PROVIDER = "strip";

    explicit TimelineFrames(QObject* parent = nullptr);

    // Shows the frames of film from now on (none: stops following).
    void follow(FilmSession* film);
    // Whether the row inserted last went in as a copy beside its source or between other rows,
    // rather than as the newest frame at the end (a view keeps its place for the former).
    bool lastInsertKeepsView() const { return m_keepView; }
    // Whether the row inserted last is a deleted frame an undo brought back.
    bool lastInsertRestores() const { return m_restores; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return int(m_frames.size()); }
    int idAt(int row) const;
    std::vector<int> ids() const;
    // The row of id, or -1.
    int rowOf(int id) const;

    // Inserts a frame at row (clamped to the rows there are). Either pixels or jpeg may be empty.
    void insert(int row, int id, const QImage& pixels, const QByteArray& jpeg);
    // Moves the row of id to row (counted without it).
    void move(int id, int row);
    // Takes every row of id out.
    void remove(int id);
    void clear();

    // The thumbnail of the row: its pixels, decoded again when they were let go; the error
    // picture when the bytes do not decode.
    QImage picture(int row);
    // The same by image id; null for an id that is not in the strip.
    QImage pictureOf(int id);
    // The thumbnail's JPEG bytes; empty while it has never been let go.
    QByteArray jpegAt(int row) const;
    // Whether the row holds decoded pixels.
    bool holdsPixels(int row) const;
    // Lets go of the pixels of the rows outside [from, to), keeping them as JPEG bytes.
    void letGoOutside(int from, int to);
    // The bytes the rows hold: decoded pixels and JPEG bytes.
    qint64 heldBytes() const;

    // The row whose edit panel is open, or -1.
    void setSelectedRow(int row);
    void setErrorPicture(const QImage& picture) { m_errorPicture = picture; }

private:
    void thumbnailArrived(int id, const QImage& pixels, const QByteArray& jpeg);
    void frameMoved(int to);
    // The row a frame at position of the film takes among the rows there are.
    int rowForPosition(int position) const;

    struct Frame {
        int id;
        int revision; // new for each row, so that a delegate never shows a picture gone before
        QImage pixels;
        QByteArray jpeg;
    };
    QString sourceOf(const Frame& frame) const;
    void letGo(Frame& frame);

    std::vector<Frame> m_frames;
    // No row outside [m_heldFrom, m_heldTo) holds pixels, so that letting go touches only the
    // rows near the window, however long the film.
    int m_heldFrom = 0;
    int m_heldTo = 0;
    JpegCodec m_codec;
    QImage m_errorPicture;
    int m_nextRevision = 1;
    int m_selectedRow = -1;
    FilmSession* m_film = nullptr;
    std::set<int> m_copies;   // frames copied whose thumbnails have not arrived yet
    std::set<int> m_restored; // frames an undo brought back whose thumbnails have not arrived yet
    bool m_restores = false;
    bool m_keepView = false;
};
