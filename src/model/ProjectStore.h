#pragma once

#include "Film.h"
#include "FilmBin.h"
#include "ProjectRecovery.h"
#include "UnreadableFile.h"

#include <QByteArray>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

class Clock;
class FilesReadWrite;
class FilmTiming;
class ImageLoadQueue;
class JpegCodec;
class ModelHost;
class ProjectStoreWriter;

// The project list and the project folders: reading and saving projects.json, creating,
// selecting, renaming and deleting projects, the current project and its timeline, the frame
// files, the paths of a project's files and the set-up of a selected project through the load
// queue. It announces what happened through its signals and never touches a view.
class ProjectStore : public QObject {
    Q_OBJECT
public:
    // Undecodable lists kept within one second before the store gives up keeping more.
    static constexpr int MAX_ASIDE_NAMES = UnreadableFile::MAX_NAMES;

    static constexpr int THMB_WIDTH = 160;
    static constexpr int THMB_HEIGHT = 90;

    struct TimelineURL {
        int id = 0;
        QString url; // "" when the frame file is missing
    };
    // A thumbnail asked for by loadThumbnail: the project's position now, and the picture or none.
    using ThumbnailLoaded = std::function<void(int projectPosition, const std::optional<QImage>& thumb)>;

    ProjectStore(ModelHost& host, FilesReadWrite& files, JpegCodec& jpeg, Clock& clock, FilmTiming& timing);
    ~ProjectStore() override;
    // The queue that set-ups and thumbnails load through; none loads nothing.
    void setLoadQueue(ImageLoadQueue* queue) { m_queue = queue; }

    void openProjects();
    // Writes the whole list. False, with the failure reported, when the file could not be written.
    bool saveProjects();

    int createNewProject(const QString& title = {}, int fps = 12);
    void selectProject(int projectId);
    void checkSetupDefault();
    // Takes the film off the list into the recycle bin, whole; the current film is closed.
    void deleteProject(int projectId);

    // The recycle bin: the deleted films, oldest first, each kept FilmBin::KEEP_DAYS days.
    const std::vector<FilmBin::Entry>& binnedFilms() const { return m_bin.entries(); }
    // The milliseconds until the film at binPosition goes by itself.
    qint64 binRemainingMs(int binPosition) const;
    // Brings the film at binPosition back at the end of the list with its frames, sounds, title,
    // rate and track (under a new id when its own is taken meanwhile); its id, 0 when it could
    // not be brought back (reported; it stays in the bin).
    int restoreFilm(int binPosition);
    // Deletes the film at binPosition and its files; false when it could not be taken off.
    bool deleteFilmForGood(int binPosition);
    // Deletes the films whose time in the bin is over; how many.
    int expireBin();
    // Deletes the oldest films of the bin until minFree bytes are free or the bin is empty; how
    // many went.
    int makeRoom(qint64 minFree);
    // Loads the thumbnail of the first frame of the film at binPosition; the callback gets the
    // film's position in the bin when the picture arrives, none when it left the bin meanwhile.
    void loadBinThumbnail(int binPosition, ThumbnailLoaded callback);
    // The list as stored; fetch it again after a change.
    const QJsonArray& getProjects() const { return aProjects; }
    // The position of the current project in the list, -1 when there is none.
    int currentProjectIndex() const { return m_current; }
    int getProjectIndexByID(int projectId) const;
    // The id of the project at position, 0 when there is none.
    int projectIdAt(int position) const;

    QString getCurrentProjectTitle() const;
    void setCurrentProjectTitle(const QString& title);
    void updateProjectTitle(int projectId, const QString& title);
    int getCurrentProjectFPS() const;
    void updateCurrentProjectFPS(int fps);

    // The current project as a film value, without its voice (the set-up reads that); no film
    // (projectId 0) when there is no current project.
    Film currentFilm() const;
    // Stores frames as the current timeline. False, with the timeline as it was, when the list
    // could not be written.
    bool storeTimeline(const std::vector<int>& frames);
    // Writes wav as the current project's voice recording; false, reported, when it fails.
    bool saveRecording(const QByteArray& wav);
    // title with only the characters that can be typed in the title dialog.
    QString cleanTitle(const QString& title) const;

    QJsonArray getCurrentProjectTimeline() const;
    int getCurrentProjectLength() const;
    std::vector<TimelineURL> getTimelineURLs() const;
    std::optional<QByteArray> getImageByteArrayByID(int imageId) const;
    int getNewImgID() const;
    // Image ids below next are not handed out again (the undo history still holds them).
    void setImageIdFloor(int next) { m_imageIdFloor = next; }
    // Removes the frame and thumbnail files of imageId from the current project's folder; false,
    // reported, when one could not be removed.
    bool removeFrameFiles(int imageId);
    // The stored file at path (under app storage): none when it is missing; false, reported,
    // when it could not be read.
    bool readStoredFile(const QString& path, std::optional<QByteArray>& bytes) const;
    // Removes the current project's voice recording; false, reported, when it could not be.
    bool removeRecording();
    bool addNewImageID(int imageId, int position = -1);
    bool deleteFrameByID(int imageId);

    QByteArray encodeJPG(const QImage& bitmap);
    bool saveJpegs(int imageId, const QImage& thumb, const QImage& frame);
    // Takes a captured frame into the current timeline at once and stores it off the UI thread:
    // the stored list names it once its files are durable. Its image id, 0 when there is no
    // current project (or an unreadable list could not be set aside first).
    int captureFrame(const QImage& thumb, const QImage& frame);
    bool saveImageJpeg(int imageId, const QByteArray& jpeg);
    bool saveThumbBitmapAsJpeg(int imageId, const QImage& thumb);
    // Copies the frame sourceId of the current timeline into a new frame after position, off
    // the UI thread: the thumbnail's stored JPEG bytes are reused when given (else thumb is
    // encoded), and it returns once the copy is durable and listed. Its image id; 0 when the
    // source has no frame file, -1 (reported, nothing of it left) when it could not be stored.
    int duplicateFrame(int sourceId, int position, const QImage& thumb, const QByteArray& thumbJpeg);
    // The stored files by their kind. The path under app storage of the file; the project files
    // are those of the project at projectPosition in the list, of the current project when none
    // is given; "" when there is no such project.
    enum class FileType { Settings, Projects, Folder, Img, Thumb, Rec, Mixed };
    QString getFilePathByType(FileType type, int imageId = 0,
                              std::optional<int> projectPosition = std::nullopt) const;
    // The background track stored for the current project; 0 when there is none.
    int currentBackgroundTrack() const;
    // Stores the choice of background track for the current project.
    void setCurrentBackgroundTrack(int trackId);

    // Loads the current project's last frame queued; callback only for a picture that arrived
    // while the project is still the current one.
    void loadLastFrame(std::function<void(const QImage&)> callback);
    // Queues the thumbnails of the current timeline, reads the recording, rebuilds the
    // background track and sets the timing; announces projectSetUp.
    void setUpSelectedProject();
    void loadThumbnail(int imageId, int projectPosition, ThumbnailLoaded callback);
    QImage errorThumb() const;

    // The file that an undecodable projects.json was set aside as, "" when none was.
    QString setAsideFile() const { return m_setAsideFile; }
    // The films that reading the list found in folders it did not name.
    int recoveredFilms() const { return m_recovered; }
    // Waits for the captures on their way to storage and takes in their results.
    void settle();
    // Whether a captured frame of the current project is still on its way to storage: shown,
    // but not yet named by the stored list.
    bool isFramePending(int imageId) const;
    bool anyFramePending() const;

signals:
    // The current project is no longer current (another was selected, or it was deleted).
    void projectClosed();
    // Another project became current; setUpSelectedProject() is to run when the caller is ready.
    void projectSelected();
    // The current project was selected once more.
    void projectReselected();
    // A thumbnail of the current project's timeline arrived (or its stand-in when it failed).
    void thumbnailLoaded(int imageId, const QImage& thumb);
    // The current project's sounds: its recording as stored (none when there is none or it
    // could not be read) and its background track; at set-up, and (none, 0) when it is deleted.
    void currentSoundsChanged(const std::optional<QByteArray>& recording, int backgroundTrack);
    // The current project is set up: its sound is read, its timing set; fps is its stored rate.
    void projectSetUp(int fps);
    // Every load the set-up queued has run.
    void setUpLoadsDone();
    // A captured frame, already shown, could not be stored and has left the timeline.
    void frameLost(int imageId);
    // Reading the list found films in folders it did not name (or could not read) and listed
    // them again.
    void filmsRecovered();
    // Films went into the recycle bin or left it.
    void binChanged();
    // The list has been read (at the start of the studio).
    void projectsOpened();

private:
    // The project ids the list names and the top-level project folders hold.
    std::vector<int> folderIds();
    // Takes the film at position off the list into the bin; false with everything as it was.
    bool moveToBin(int position);
    QJsonObject currentRecord() const;
    void setCurrentRecord(const QJsonObject& record);
    void setCurrentTimeline(const QJsonArray& timeline);
    QJsonObject getTemplateProject(int id) const;
    void updateFPS();
    void projectLoadAllImgDone();
    void closeCurrentProject();
    void debugDiskSpace();
    // Writes bytes into application storage; false, with the failure reported, when it fails.
    bool writeFile(const QString& path, const QByteArray& bytes, const QString& what);
    bool setAside(const QByteArray& text);
    // The project folders in storage; withContent also clears what crashes left in them and
    // lists their frames.
    std::vector<ProjectRecovery::Folder> projectFolders(bool withContent);
    void removeTemporaryFiles(const QString& folder);
    // The list as it may be stored: the frames still being written are left out.
    QJsonArray listForStorage() const;
    void loseFrames(const QList<int>& imageIds, const QString& error);

    ModelHost& m_host;
    FilesReadWrite& m_files;
    JpegCodec& m_jpeg;
    Clock& m_clock;
    FilmTiming& m_timing;
    ImageLoadQueue* m_queue = nullptr;
    QJsonArray aProjects;
    int m_current = -1;
    // Counts the changes of the current project, so that loads queued for an earlier one are
    // dropped when they arrive.
    int m_generation = 0;
    int m_doneListener = 0;
    // An undecodable projects.json that could not be set aside yet; it is set aside before the
    // next save may replace the file.
    std::optional<QByteArray> m_unreadable;
    QString m_setAsideFile;
    int m_recovered = 0;
    std::unique_ptr<ProjectStoreWriter> m_writer;
    FilmBin m_bin;
    bool m_closing = false;
    int m_quietLoss = 0; // a copy whose loss duplicateFrame answers itself
    int m_imageIdFloor = 0;
};
