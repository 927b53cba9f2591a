#pragma once

#include "Movra.h"
#include "ProjectRecovery.h"
#include "UnreadableFile.h"

#include <QByteArray>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

class FilesReadWrite;
class JpegCodec;
class ProjectStoreWriter;

// What the store announces about the current project. The controller connects these to the
// pages, overlays and views; the store itself never touches a view.
struct ProjectStoreEvents {
    // The current project is no longer current (another was selected, or it was deleted).
    std::function<void()> projectClosed;
    // Another project became current; setUpSelectedProject() is to run when the caller is ready.
    std::function<void()> projectSelected;
    // The current project was selected once more.
    std::function<void()> projectReselected;
    // A thumbnail of the current project's timeline arrived (or its stand-in when it failed).
    std::function<void(int imageId, const QImage& thumb)> thumbnailLoaded;
    // The current project is set up: its sound is read, its timing set; fps is its stored rate.
    std::function<void(int fps)> projectSetUp;
    // Every load the set-up queued has run.
    std::function<void()> setUpLoadsDone;
    // A captured frame, already shown, could not be stored and has left the timeline.
    std::function<void(int imageId)> frameLost;
    // Reading the list found films in folders it did not name (or could not read) and listed
    // them again.
    std::function<void()> filmsRecovered;
};

// The project list and the project folders behind the controller's project operations: reading
// and saving projects.json, creating, selecting, renaming and deleting projects, the current
// timeline, the frame files and the set-up of a selected project through the load queue.
class ProjectStore {
public:
    // Undecodable lists kept within one second before the store gives up keeping more.
    static constexpr int MAX_ASIDE_NAMES = UnreadableFile::MAX_NAMES;

    ProjectStore(Movra& movra, FilesReadWrite& files, JpegCodec& jpeg);
    ~ProjectStore();
    void setEvents(ProjectStoreEvents events) { m_events = std::move(events); }

    void openProjects();
    // Writes the whole list. False, with the failure reported, when the file could not be written.
    bool saveProjects();

    int createNewProject(const QString& title, int fps);
    void selectProject(int projectId);
    void checkSetupDefault();
    void deleteProject(int projectId);
    QJsonArray& getProjects() { return aProjects; }
    int getProjectIndexByID(int projectId) const;
    // The id of the project at position, 0 when there is none.
    int projectIdAt(int position) const;

    QString getCurrentProjectTitle() const;
    void setCurrentProjectTitle(const QString& title);
    void updateProjectTitle(int projectId, const QString& title);
    QString getCurrentProjectFPS() const;
    void updateCurrentProjectFPS(int fps);

    QJsonArray getCurrentProjectTimeline() const;
    int getCurrentProjectLength() const;
    std::vector<Movra::TimelineURL> getTimelineURLs() const;
    std::optional<QByteArray> getImageByteArrayByID(int imageId) const;
    int getNewImgID() const;
    bool addNewImageID(int imageId, int position);
    bool deleteFrameByID(int imageId);

    QByteArray encodeJPG(const QImage& bitmap);
    bool saveJpegs(int imageId, const QImage& thumb, const QImage& frame);
    // Takes a captured frame into the current timeline at once and stores it off the UI thread:
    // the stored list names it once its files are durable. Its image id, 0 when there is no
    // current project (or an unreadable list could not be set aside first).
    int captureFrame(const QImage& thumb, const QImage& frame);
    bool saveImageJpeg(int imageId, const QByteArray& jpeg);
    bool saveThumbBitmapAsJpeg(int imageId, const QImage& thumb);

    // Loads the current project's last frame queued; callback only for a picture that arrived
    // while the project is still the current one.
    void loadLastFrame(std::function<void(const QImage&)> callback);
    // Queues the thumbnails of the current timeline, reads the recording, rebuilds the
    // background track and sets the timing; announces projectSetUp.
    void setUpSelectedProject();
    void loadThumbnail(int imageId, int projectPosition, Movra::LoadCallback callback);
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

    QJsonArray aProjects;

private:
    QString cleanTitle(const QString& title) const;
    QJsonObject currentRecord() const;
    void setCurrentRecord(const QJsonObject& record);
    void setCurrentTimeline(const QJsonArray& timeline);
    QJsonObject getTemplateProject(int id) const;
    void updateFPS();
    void projectLoadAllImgDone();
    void closeCurrentProject();
    template <typename Event, typename... Args>
    static void announce(const Event& event, Args&&... args) {
        if (event) event(std::forward<Args>(args)...);
    }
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
    // Deletes a folder that the list no longer names; a failure is reported.
    void removeFolder(const QString& folder);

    Movra& m_movra;
    ProjectStoreEvents m_events;
    FilesReadWrite& m_files;
    JpegCodec& m_jpeg;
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
    bool m_closing = false;
};
