/*
 * Keeps the films as JSON records in memory and in projects.json, with each film's pictures and
 * sounds in a folder of its own. openProjects builds the list by reconciling that file with the
 * folders; selectProject then makes one record current, and the title, rate, track and timeline
 * calls replace that record and write the whole list. Captured and copied frames go another way:
 * their ids enter the timeline in memory at once, the writer stores their files, and its hooks
 * fetch the list to store or take lost frames out again. Steps that depend on finished files
 * settle the writer first. A generation counter, raised when the open film changes, lets pictures
 * that load late be dropped.
 */
#include "ProjectStore.h"

#include "ErrorPicture.h"
#include "FilmTiming.h"
#include "ImageLoadQueue.h"
#include "ModelHost.h"
#include "ProjectRecovery.h"
#include "ProjectStoreJson.h"
#include "ProjectStoreWriter.h"
#include "TitleFilter.h"
#include "UnreadableFile.h"
#include "model/FilesReadWrite.h"
#include "platform/JpegCodec.h"
#include "platform/StorageError.h"

#include "platform/Clock.h"

#include <algorithm>

namespace {
// Going through QVariant accepts a number stored as text as well ("12" gives 12). A missing or
// unusable value gives 0, which the callers read as no id, no track or no rate.
int intOf(const QJsonValue& value) {
    return value.toVariant().toInt();
}
} // namespace

ProjectStore::ProjectStore(ModelHost& host, FilesReadWrite& files, JpegCodec& jpeg, Clock& clock,
                           FilmTiming& timing)
    : m_host(host), m_files(files), m_jpeg(jpeg), m_clock(clock), m_timing(timing),
      m_bin(host, files, clock) {
    ProjectStoreWriter::Hooks hooks;
    // The bytes are made when the writer asks for them, not when a frame is queued, so they hold
    // every change made to the list up to that moment.
    hooks.listBytes = [this] { return ProjectStoreJson::serialize(listForStorage()); };
    hooks.framesLost = [this](const QList<int>& ids, const QString& error) { loseFrames(ids, error); };
    m_writer = std::make_unique<ProjectStoreWriter>(files, QStringLiteral("projects.json"), std::move(hooks));
}

ProjectStore::~ProjectStore() {
    // The views may be gone: frames still on their way are stored without telling anyone.
    m_closing = true;
    // Settling may still call loseFrames through the hook. With m_closing set it mends the
    // timeline and returns before it reaches the host or emits a signal.
    m_writer->settle();
}

// The list file.

void ProjectStore::openProjects() {
    const QString path = getFilePathByType(FileType::Projects);
    std::optional<QByteArray> text;
    // Separates a read that failed from one that merely gave no text. Without text but with read
    // still true, the list counts as empty and is rebuilt from the folders and saved; with read
    // false, nothing is written back here.
    bool read = true;
    try {
        text = m_files.readBinFile(FilesReadWrite::APP_STORAGE, path);
    } catch (const StorageError& e) {
        read = false;
        m_host.reportError(QStringLiteral("ProjectStore::openProjects ") + path, QString::fromUtf8(e.what()));
    }
    aProjects = {};
    m_recovered = 0;
    // Unfinished files go before the folders are listed, here at the top level and inside
    // projectFolders for each film, so that a leftover does not make a folder look as if it held a
    // film.
    removeTemporaryFiles({});
    const std::vector<ProjectRecovery::Folder> folders = projectFolders(true);
    QJsonArray list;
    QJsonArray known;
    if (text) {
        ProjectStoreJson::Parsed parsed = ProjectStoreJson::parse(*text);
        if (parsed.ok) {
            list = parsed.list;
        } else {
            m_host.reportError(QStringLiteral("ProjectStore::openProjects ") + path, parsed.error);
            // The films are still in that file: keep it under a name that says so before any save
            // may replace it, and take what can still be read of it.
            m_unreadable = *text;
            // The outcome needs no check here: if the copy cannot be kept, m_unreadable stays set,
            // and saveProjects, captureFrame and duplicateFrame try again before they let anything
            // replace the file.
            setAside(*text);
            // The salvaged records are passed as known, not as the list: they lend their title,
            // rate, track and frame order to the films found in the folders.
            known = ProjectRecovery::salvage(*text);
        }
    }
    // A delete or restore that a crash cut short leaves the film beside the others: it is
    // listed again before the folders are mended.
    const bool fromBin = m_bin.open(list);
    // The folders hold the films; the list is mended to name each of them once.
    const ProjectRecovery::Result mended =
        ProjectRecovery::reconcile(list, known, folders, [this](int id) { return getTemplateProject(id); });
    aProjects = mended.list;
    // A list that could not be read at all is not replaced on a guess.
    bool saved = true;
    // When there is nothing to write, saved stays true, so the bin below may still store its own
    // changes.
    if ((mended.changed || fromBin) && read) saved = saveProjects();
    // The bin lets go of a film only once the list names it.
    if (saved && read) m_bin.saveIfChanged();
    expireBin();
    if (mended.recovered > 0) {
        m_recovered = mended.recovered;
        m_host.debugLine(
            {"projects: recovered", QString::number(mended.recovered), "films from their folders"});
        emit filmsRecovered();
    }
    // Emitted last, so that a listener finds the mended list in place. FilmSession, for one, reads
    // every listed id here to sweep its history.
    emit projectsOpened();
}

// Without content only the folder ids are collected, which is all createNewProject needs. With
// content each folder is also cleared of unfinished files and searched for frames.
std::vector<ProjectRecovery::Folder> ProjectStore::projectFolders(bool withContent) {
    std::vector<ProjectRecovery::Folder> folders;
    for (const QString& name : m_files.getFolderEntries(FilesReadWrite::APP_STORAGE, {}, true)) {
        ProjectRecovery::Folder folder;
        // "project12" gives 12. A name such as "project012" or "projects.json" gives 0 and is
        // skipped, since the store does not write folder names that way.
        folder.id = ProjectRecovery::numberInName(name, QStringLiteral("project"), {});
        if (folder.id == 0) continue;
        if (withContent) {
            removeTemporaryFiles(name + "/");
            const QStringList files = m_files.getFolderEntries(FilesReadWrite::APP_STORAGE, name, false);
            // Looser than the frame count below: a folder with just a voice recording has no
            // frames, yet it still holds a film that must be listed.
            folder.holdsFiles = !files.isEmpty();
            for (const QString& file : files) {
                const int imageId =
                    ProjectRecovery::numberInName(file, QStringLiteral("img"), QStringLiteral(".jpg"));
                // A frame counts when both its files are there: img7.jpg without thmb7.jpg is left
                // out.
                if (imageId && files.contains("thmb" + QString::number(imageId) + ".jpg"))
                    folder.frames.push_back(imageId);
            }
            // A listing ordered by name would put img10.jpg before img2.jpg; sorting the numbers
            // gives the ascending order that reconcile expects of Folder::frames.
            std::sort(folder.frames.begin(), folder.frames.end());
        }
        folders.push_back(std::move(folder));
    }
    return folders;
}

// A failure is reported and goes no further: leftovers that cannot be removed must not keep the
// films from opening.
void ProjectStore::removeTemporaryFiles(const QString& folder) {
    try {
        const int removed = m_files.removeTemporaryFiles(FilesReadWrite::APP_STORAGE, folder);
        if (removed > 0)
            m_host.debugLine({"removed", QString::number(removed), "unfinished files in", folder});
    } catch (const StorageError& e) {
        m_host.reportError(QStringLiteral("ProjectStore::openProjects"), QString::fromUtf8(e.what()));
    }
}

bool ProjectStore::setAside(const QByteArray& text) {
    QString name;
    try {
        name = UnreadableFile::keep(m_files, QStringLiteral("projects"), m_clock.epochMs(), text);
    } catch (const StorageError& e) {
        m_host.reportError(QStringLiteral("ProjectStore::setAside"), QString::fromUtf8(e.what()));
        return false;
    }
    if (name.isEmpty()) {
        m_host.reportError(QStringLiteral("ProjectStore::openProjects"),
                           QStringLiteral("no free name to keep projects.json"));
        return false;
    }
    // Cleared once the text is stored under its new name, and not before: while m_unreadable is
    // set, the next save repeats the attempt instead of overwriting the damaged list.
    m_unreadable.reset();
    m_setAsideFile = name;
    m_host.debugLine({"projects.json kept as", name});
    return true;
}

// The list as it may stand on disk while frames are being written: their ids are left out, so that
// a crash cannot leave a listed frame without its files. With timeline 1, 2, 3 and frame 3 still
// being written, 1, 2 is stored; memory keeps all three.
QJsonArray ProjectStore::listForStorage() const {
    const std::set<int>& writing = m_writer->writing();
    if (writing.empty()) return aProjects;
    QJsonArray list = aProjects;
    // Filtering the current record is enough, because selectProject settles the writer before
    // m_current moves to another film.
    const int position = m_current;
    if (position < 0 || position >= list.size()) return list;
    QJsonObject record = list.at(position).toObject();
    QJsonArray timeline;
    for (const QJsonValue& entry : record.value("timeline").toArray())
        if (!writing.count(intOf(entry))) timeline.append(entry);
    record["timeline"] = timeline;
    list.replace(position, record);
    return list;
}

bool ProjectStore::saveProjects() {
    // After this no frame is on its way, so aProjects can be stored whole, without the filter of
    // listForStorage. Settling can also shorten the current timeline through loseFrames, which is
    // why it comes before the list is serialized.
    settle();
    if (m_unreadable && !setAside(*m_unreadable)) return false;
    return writeFile(getFilePathByType(FileType::Projects), ProjectStoreJson::serialize(aProjects),
                     QStringLiteral("ProjectStore::saveProjects"));
}

bool ProjectStore::writeFile(const QString& path, const QByteArray& bytes, const QString& what) {
    try {
        m_files.writeBinFile(FilesReadWrite::APP_STORAGE, path, bytes);
        return true;
    } catch (const StorageError& e) {
        m_host.reportError(what + " " + path, QString::fromUtf8(e.what()));
        return false;
    }
}

// Projects.

int ProjectStore::getProjectIndexByID(int projectId) const {
    for (qsizetype i = 0; i < aProjects.size(); ++i)
        if (intOf(aProjects.at(i).toObject().value("id")) == projectId) return int(i);
    return -1;
}

// Valid ids start at 1, so 0 stands for no project. getFilePathByType relies on this to return an
// empty path when no film is current.
int ProjectStore::projectIdAt(int position) const {
    if (position < 0 || position >= aProjects.size()) return 0;
    return intOf(aProjects.at(position).toObject().value("id"));
}

// Serves new films and, through reconcile, films recovered from a folder whose record is lost. The
// id in the title tells such films apart.
QJsonObject ProjectStore::getTemplateProject(int id) const {
    return QJsonObject{
        {"id", id},
        {"fps", 12},
        {"title", m_host.text(QStringLiteral("project_default_title")) + " " + QString::number(id)},
        {"bgtrackID", 0},
        {"timeline", QJsonArray()}};
}

int ProjectStore::createNewProject(const QString& title, int fps) {
    // Past every listed id and every folder: a folder the list lost still holds a film.
    std::vector<int> folderIds;
    for (const ProjectRecovery::Folder& folder : projectFolders(false))
        folderIds.push_back(folder.id);
    // With films 1 and 2 listed and a folder project5 on disk, the new id is 6, not 3.
    const int id = ProjectRecovery::nextProjectId(aProjects, folderIds);
    QJsonObject record = getTemplateProject(id);
    const QString typed = cleanTitle(title);
    // A title left empty, by the user or by the cleaning, keeps the template's default.
    if (!typed.isEmpty()) record["title"] = typed;
    record["fps"] = fps;
    aProjects.append(record);
    saveProjects();
    return id;
}

void ProjectStore::selectProject(int projectId) {
    settle(); // the frames of the film being left are stored first
    const int before = m_current;
    const int position = getProjectIndexByID(projectId);
    if (position < 0) return;
    // Moved before closeCurrentProject, so handlers of projectClosed that ask the store about the
    // current film already get the new one. An unknown id has returned above and leaves the open
    // film as it is.
    m_current = position;
    if (position != before) {
        if (before >= 0) closeCurrentProject();
        // closeCurrentProject raises the counter too, but it is not called when no film was open;
        // this line covers that case. Reselecting the open film leaves the counter alone, so
        // pictures still loading for it are kept.
        ++m_generation;
        emit projectSelected();
    } else {
        emit projectReselected();
    }
}

void ProjectStore::checkSetupDefault() {
    if (m_current < 0 && !aProjects.isEmpty()) selectProject(projectIdAt(0));
}

void ProjectStore::closeCurrentProject() {
    // Raised before the signal, so that thumbnails still loading for the film being closed are
    // dropped by the check in setUpSelectedProject.
    ++m_generation;
    emit projectClosed();
}

void ProjectStore::deleteProject(int projectId) {
    settle();
    const int position = getProjectIndexByID(projectId);
    if (position < 0) return;
    if (!moveToBin(position)) return;
    if (position == m_current) {
        closeCurrentProject();
        m_current = -1;
        // No recording and track 0: whoever plays the sounds of the deleted film lets go of them.
        emit currentSoundsChanged(std::nullopt, 0);
    } else if (position < m_current) {
        // The films after the deleted one move up by one. With position 3 current and position 1
        // deleted, the same film is now found at 2.
        --m_current;
    }
    emit binChanged();
    // The list is not left empty: when the last film goes, a new one with the default title and
    // rate takes its place and is opened.
    if (aProjects.isEmpty()) selectProject(createNewProject({}, FilmTiming::BASE_FPS));
}

// The current record.

QJsonObject ProjectStore::currentRecord() const {
    // With no film open the result is an empty object, from which callers read an empty title, an
    // empty timeline and 0 for numbers.
    const int position = m_current;
    if (position < 0 || position >= aProjects.size()) return {};
    return aProjects.at(position).toObject();
}

void ProjectStore::setCurrentRecord(const QJsonObject& record) {
    const int position = m_current;
    if (position >= 0 && position < aProjects.size()) aProjects.replace(position, record);
}

// Changes memory alone. Callers save afterwards, except for frames handed to the writer, whose
// list is stored through the listBytes hook.
void ProjectStore::setCurrentTimeline(const QJsonArray& timeline) {
    QJsonObject record = currentRecord();
    record["timeline"] = timeline;
    setCurrentRecord(record);
}

// Titles are stored with the characters that can be typed in the title dialog only.
QString ProjectStore::cleanTitle(const QString& title) const {
    if (TitleFilter::isClean(title)) return title;
    const QString kept = TitleFilter::clean(title);
    m_host.debugLine({"title: left out characters that cannot be typed:", title, "->", kept});
    return kept;
}

QString ProjectStore::getCurrentProjectTitle() const {
    return currentRecord().value("title").toString();
}

void ProjectStore::setCurrentProjectTitle(const QString& title) {
    if (m_current < 0) return;
    QJsonObject record = currentRecord();
    record["title"] = cleanTitle(title);
    setCurrentRecord(record);
    saveProjects();
}

void ProjectStore::updateProjectTitle(int projectId, const QString& title) {
    const int position = getProjectIndexByID(projectId);
    if (position < 0) return;
    QJsonObject record = aProjects.at(position).toObject();
    record["title"] = cleanTitle(title);
    aProjects.replace(position, record);
    saveProjects();
}

int ProjectStore::getCurrentProjectFPS() const {
    return intOf(currentRecord().value("fps"));
}

void ProjectStore::updateCurrentProjectFPS(int fps) {
    if (m_current < 0) return;
    QJsonObject record = currentRecord();
    record["fps"] = fps;
    setCurrentRecord(record);
    saveProjects();
    // The timing follows the record in memory, so players get the new rate even when the list
    // could not be written.
    updateFPS();
}

void ProjectStore::updateFPS() {
    const int fps = intOf(currentRecord().value("fps"));
    m_timing.setTiming(fps);
}

// The film of the current project.

Film ProjectStore::currentFilm() const {
    // Frames still on their way to storage are included, as the timeline in memory names them. The
    // voice is not filled in: it arrives later with currentSoundsChanged, once
    // setUpSelectedProject has read the file.
    const QJsonObject record = currentRecord();
    Film film;
    if (record.isEmpty()) return film;
    film.projectId = intOf(record.value("id"));
    film.title = record.value("title").toString();
    // Records without a rate are read as BASE_FPS, the same value setUpSelectedProject later puts
    // into the record.
    film.fps = record.contains("fps") ? intOf(record.value("fps")) : FilmTiming::BASE_FPS;
    film.track = intOf(record.value("bgtrackID"));
    for (const QJsonValue& entry : record.value("timeline").toArray())
        film.frames.push_back(intOf(entry));
    return film;
}

bool ProjectStore::storeTimeline(const std::vector<int>& frames) {
    if (m_current < 0) return false;
    const QJsonObject before = currentRecord();
    QJsonArray timeline;
    for (int id : frames)
        timeline.append(id);
    setCurrentTimeline(timeline);
    if (saveProjects()) return true;
    // Puts the old record back, so that a false return means the timeline in memory is unchanged
    // too; FilmSession::change relies on this when it keeps its own film as it was.
    setCurrentRecord(before);
    return false;
}

bool ProjectStore::saveRecording(const QByteArray& wav) {
    m_host.debugLine(
        {"rec snd disk space:",
         QString::number(m_files.getFreeDiskSpace(FilesReadWrite::APP_STORAGE) / 1000000) + "Mb"});
    const QString path = getFilePathByType(FileType::Rec);
    return !path.isEmpty() && writeFile(path, wav, QStringLiteral("ProjectStore::saveRecording"));
}

// The timeline.

QJsonArray ProjectStore::getCurrentProjectTimeline() const {
    return currentRecord().value("timeline").toArray();
}

int ProjectStore::getCurrentProjectLength() const {
    return int(getCurrentProjectTimeline().size());
}

std::vector<ProjectStore::TimelineURL> ProjectStore::getTimelineURLs() const {
    m_writer->settle(); // every frame's file is there before its address is handed out
    std::vector<TimelineURL> urls;
    const QJsonArray timeline = getCurrentProjectTimeline();
    urls.reserve(std::size_t(timeline.size()));
    for (const QJsonValue& entry : timeline) {
        const int id = intOf(entry);
        urls.push_back(
            {id, m_files.getFileURL(FilesReadWrite::APP_STORAGE, getFilePathByType(FileType::Img, id))});
    }
    return urls;
}

std::optional<QByteArray> ProjectStore::getImageByteArrayByID(int imageId) const {
    m_writer->settle();
    const QString path = getFilePathByType(FileType::Img, imageId);
    if (path.isEmpty()) return std::nullopt;
    try {
        return m_files.readBinFile(FilesReadWrite::APP_STORAGE, path);
    } catch (const StorageError& e) {
        m_host.reportError(QStringLiteral("ProjectStore::getImageByteArrayByID ") + path,
                           QString::fromUtf8(e.what()));
        return std::nullopt;
    }
}

int ProjectStore::getNewImgID() const {
    // The floor keeps ids that the undo history still holds from being used again, since an undo
    // would write its kept files over the new frame's. If the timeline alone gives 3 and the floor
    // is 5, the next frame is 5.
    return std::max(ProjectStoreJson::nextImageId(getCurrentProjectTimeline()), m_imageIdFloor);
}

bool ProjectStore::addNewImageID(int imageId, int position) {
    if (m_current < 0) return false;
    const QJsonObject before = currentRecord();
    QJsonArray timeline = before.value("timeline").toArray();
    // Position -1 appends; any other position is that of the frame the new one follows.
    if (position == -1)
        timeline.append(imageId);
    else
        timeline = ProjectStoreJson::insertAfter(timeline, position, imageId);
    setCurrentTimeline(timeline);
    if (saveProjects()) return true;
    // A list that names a frame it could not keep would be out of step with the strip.
    setCurrentRecord(before);
    return false;
}

bool ProjectStore::deleteFrameByID(int imageId) {
    // A frame still being written is finished first; otherwise the writer could put its files back
    // after they were removed below.
    settle();
    if (m_current < 0) return false;
    setCurrentTimeline(ProjectStoreJson::without(getCurrentProjectTimeline(), imageId));
    // The list first: a crash in between leaves two unlisted files, never a listed frame
    // without them.
    const bool saved = saveProjects();
    const bool removed = removeFrameFiles(imageId);
    // False says that a step failed, not that the frame is still there. FilmSession::deleteFrame
    // therefore looks for the id in the timeline before it decides whether the frame has left the
    // film.
    return saved && removed;
}

bool ProjectStore::removeFrameFiles(int imageId) {
    if (m_current < 0) return false;
    bool ok = true;
    // A failure with the picture does not stop the attempt on the thumbnail, so as little as
    // possible is left behind.
    for (const FileType type : {FileType::Img, FileType::Thumb}) {
        try {
            m_files.delFile(FilesReadWrite::APP_STORAGE, getFilePathByType(type, imageId));
        } catch (const StorageError& e) {
            m_host.reportError(QStringLiteral("ProjectStore::deleteFrameByID"), QString::fromUtf8(e.what()));
            ok = false;
        }
    }
    return ok;
}

// Keeps two outcomes apart: true with no bytes means there was nothing to read, false means the
// read failed. FilmSession::record goes on after the first and gives up the record after the
// second.
bool ProjectStore::readStoredFile(const QString& path, std::optional<QByteArray>& bytes) const {
    try {
        bytes = m_files.readBinFile(FilesReadWrite::APP_STORAGE, path);
        return true;
    } catch (const StorageError& e) {
        m_host.reportError(QStringLiteral("ProjectStore::readStoredFile ") + path,
                           QString::fromUtf8(e.what()));
        return false;
    }
}

bool ProjectStore::removeRecording() {
    const QString path = getFilePathByType(FileType::Rec);
    if (path.isEmpty()) return false;
    try {
        m_files.delFile(FilesReadWrite::APP_STORAGE, path);
        return true;
    } catch (const StorageError& e) {
        m_host.reportError(QStringLiteral("ProjectStore::removeRecording"), QString::fromUtf8(e.what()));
        return false;
    }
}

// Frame files.

bool ProjectStore::isFramePending(int imageId) const {
    return m_writer->isPending(imageId);
}

bool ProjectStore::anyFramePending() const {
    return m_writer->anyPending();
}

void ProjectStore::settle() {
    m_writer->settle();
}

int ProjectStore::captureFrame(const QImage& thumb, const QImage& frame) {
    if (m_current < 0) return 0;
    // The writer stores the list through its own hook and does not pass through saveProjects, so a
    // damaged projects.json has to be put aside here as well before a frame is queued.
    if (m_unreadable && !setAside(*m_unreadable)) return 0;
    debugDiskSpace();
    const int imageId = getNewImgID();
    const QString framePath = getFilePathByType(FileType::Img, imageId);
    const QString thumbPath = getFilePathByType(FileType::Thumb, imageId);
    if (framePath.isEmpty()) return 0;
    QJsonArray timeline = getCurrentProjectTimeline();
    timeline.append(imageId);
    // The id enters the timeline before the files are written, so a second capture made meanwhile
    // gets a different id from getNewImgID.
    setCurrentTimeline(timeline);
    // Returns without waiting for the files; if they cannot be stored, the frame leaves again
    // through loseFrames. The frame comes before the thumbnail here, the reverse of this method's
    // own parameters, and both are QImage, so the compiler would not notice a swap.
    m_writer->writeFrame(imageId, framePath, thumbPath, frame, thumb);
    return imageId;
}

int ProjectStore::duplicateFrame(int sourceId, int position, const QImage& thumb,
                                 const QByteArray& thumbJpeg) {
    if (m_current < 0) return 0;
    if (m_unreadable && !setAside(*m_unreadable)) return 0;
    const QString sourcePath = getFilePathByType(FileType::Img, sourceId);
    // A frame whose file is gone has nothing to copy: nothing is stored, the timeline stays.
    if (sourcePath.isEmpty() || !m_files.getFileExists(FilesReadWrite::APP_STORAGE, sourcePath)) return 0;
    debugDiskSpace();
    const int imageId = getNewImgID();
    // The position is that of the source: timeline 4, 7 with position 0 and new id 8 becomes 4, 8,
    // 7.
    QJsonArray timeline = ProjectStoreJson::insertAfter(getCurrentProjectTimeline(), position, imageId);
    setCurrentTimeline(timeline);
    m_writer->copyFrame(imageId, sourcePath, getFilePathByType(FileType::Img, imageId),
                        getFilePathByType(FileType::Thumb, imageId), thumb, thumbJpeg);
    // The copy is acknowledged once it is durable: a copy that failed has left the timeline
    // again (frameLost) and is not handed back.
    m_quietLoss = imageId; // the caller hears of a failed copy from the answer
    // Other frames still waiting are settled along with the copy. If one of those is lost,
    // frameLost is still emitted for it, as m_quietLoss silences the copy alone.
    m_writer->settle();
    m_quietLoss = 0;
    // The timeline is the answer: loseFrames has already taken a failed copy out of it, so finding
    // the id there means the copy was stored.
    return getCurrentProjectTimeline().contains(imageId) ? imageId : -1;
}

void ProjectStore::loseFrames(const QList<int>& imageIds, const QString& error) {
    QJsonArray timeline = getCurrentProjectTimeline();
    for (int id : imageIds)
        timeline = ProjectStoreJson::without(timeline, id);
    // All lost ids leave the timeline in one step before the first signal, so a handler of
    // frameLost does not meet another lost frame in the store's timeline.
    setCurrentTimeline(timeline);
    if (m_closing) return;
    m_host.reportError(QStringLiteral("ProjectStore::saveJpegs"), error);
    for (int id : imageIds)
        if (id != m_quietLoss) emit frameLost(id);
}

QByteArray ProjectStore::encodeJPG(const QImage& bitmap) {
    return m_jpeg.encode(bitmap, JpegCodec::DEFAULT_QUALITY);
}

void ProjectStore::debugDiskSpace() {
    // The console drops the line while it is off; asking the volume takes longer than the write.
    if (!m_host.debugEnabled()) return;
    m_host.debugLine(
        {"jpg disk space:",
         QString::number(m_files.getFreeDiskSpace(FilesReadWrite::APP_STORAGE) / 1000000) + "Mb"});
}

bool ProjectStore::saveJpegs(int imageId, const QImage& thumb, const QImage& frame) {
    debugDiskSpace();
    const QString framePath = getFilePathByType(FileType::Img, imageId);
    const QString thumbPath = getFilePathByType(FileType::Thumb, imageId);
    if (framePath.isEmpty()) return false;
    const QByteArray frameJpeg = encodeJPG(frame);
    const QByteArray thumbJpeg = encodeJPG(thumb);
    // Both pictures are encoded before either is written, so one that cannot be encoded leaves no
    // file behind.
    if (frameJpeg.isEmpty() || thumbJpeg.isEmpty()) {
        m_host.reportError(QStringLiteral("ProjectStore::saveJpegs"),
                           QStringLiteral("the frame did not encode"));
        return false;
    }
    if (!writeFile(framePath, frameJpeg, QStringLiteral("ProjectStore::saveJpegs"))) return false;
    if (writeFile(thumbPath, thumbJpeg, QStringLiteral("ProjectStore::saveJpegs"))) return true;
    try {
        // A frame without its thumbnail is of no use, as projectFolders counts pairs only; the
        // picture already written is taken away again.
        m_files.delFile(FilesReadWrite::APP_STORAGE, framePath);
    } catch (const StorageError&) {
        // Not named by the list, so the next capture of this id simply replaces it.
    }
    return false;
}

bool ProjectStore::saveImageJpeg(int imageId, const QByteArray& jpeg) {
    debugDiskSpace();
    const QString path = getFilePathByType(FileType::Img, imageId);
    return !path.isEmpty() && writeFile(path, jpeg, QStringLiteral("ProjectStore::saveImageJpeg"));
}

bool ProjectStore::saveThumbBitmapAsJpeg(int imageId, const QImage& thumb) {
    debugDiskSpace();
    const QString path = getFilePathByType(FileType::Thumb, imageId);
    const QByteArray jpeg = encodeJPG(thumb);
    return !path.isEmpty() && !jpeg.isEmpty() &&
           writeFile(path, jpeg, QStringLiteral("ProjectStore::saveThumbBitmapAsJpeg"));
}

// Set-up of a selected project.

void ProjectStore::setUpSelectedProject() {
    if (m_queue) {
        // Setting up again before the queue has run dry would otherwise leave two listeners, and
        // setUpLoadsDone would be emitted twice. Handle 0 means that none is registered.
        if (m_doneListener) m_queue->removeDrainedListener(m_doneListener);
        m_doneListener = m_queue->addDrainedListener([this] { projectLoadAllImgDone(); });
    }
    // Each load keeps the counter as it is now. If it is 4 and another film is selected, closing
    // makes it 5 and selecting 6, so a thumbnail arriving after that is dropped.
    const int generation = m_generation;
    const QJsonArray timeline = getCurrentProjectTimeline();
    for (qsizetype i = 0; i < timeline.size() && m_queue; ++i) {
        const int imageId = intOf(timeline.at(i));
        const QString url =
            m_files.getFileURL(FilesReadWrite::APP_STORAGE, getFilePathByType(FileType::Thumb, imageId));
        m_queue->queuePicture(url, [this, generation, imageId](const std::optional<QImage>& thumb) {
            // loadThumbnailDone; a result for a project that is no longer the one shown is dropped.
            if (generation != m_generation) return;
            emit thumbnailLoaded(imageId, thumb ? *thumb : errorThumb());
        });
    }
    std::optional<QByteArray> recording;
    try {
        recording = m_files.readBinFile(FilesReadWrite::APP_STORAGE, getFilePathByType(FileType::Rec));
    } catch (const StorageError& e) {
        m_host.reportError(QStringLiteral("ProjectStore::setUpSelectedProject"), QString::fromUtf8(e.what()));
    }
    // Sent even when the recording could not be read, then without one, so that the previous
    // film's voice does not stay in use.
    emit currentSoundsChanged(recording, currentBackgroundTrack());
    QJsonObject record = currentRecord();
    if (!record.contains("fps")) {
        record["fps"] = FilmTiming::BASE_FPS;
        // The missing rate is filled in in memory here and reaches the file with the next save.
        setCurrentRecord(record);
    }
    // The timing is set before projectSetUp is emitted, so listeners that read FilmTiming in
    // answer to it find this film's rate.
    updateFPS();
    emit projectSetUp(intOf(currentRecord().value("fps")));
}

void ProjectStore::projectLoadAllImgDone() {
    // The listener serves one set-up: it removes itself when the queue first runs dry, so that
    // pictures loaded later do not announce the set-up again.
    if (m_queue) m_queue->removeDrainedListener(m_doneListener);
    m_doneListener = 0;
    emit setUpLoadsDone();
}

// The callback may not come at all: an empty timeline, no queue, a failed load or a change of film
// each end without a call, so a caller must not wait for it.
void ProjectStore::loadLastFrame(std::function<void(const QImage&)> callback) {
    const QJsonArray timeline = getCurrentProjectTimeline();
    if (timeline.isEmpty() || !m_queue) return;
    const int imageId = intOf(timeline.at(timeline.size() - 1));
    // A frame still on its way to storage (a copy just made) is stored before it is read.
    if (m_writer->writing().count(imageId)) m_writer->settle();
    const QString url =
        m_files.getFileURL(FilesReadWrite::APP_STORAGE, getFilePathByType(FileType::Img, imageId));
    const int generation = m_generation;
    m_queue->queuePicture(
        url, [this, generation, callback = std::move(callback)](const std::optional<QImage>& frame) {
            if (!frame || generation != m_generation || !callback) return;
            callback(*frame);
        });
}

void ProjectStore::loadThumbnail(int imageId, int projectPosition, ThumbnailLoaded callback) {
    if (!m_queue) return;
    // The film is remembered by its id because its position can change. If a thumbnail is asked
    // for position 2 and the film at 0 is deleted meanwhile, the callback gets position 1.
    // Selecting another film does not cancel the load, as no generation is checked here.
    const int projectId = projectIdAt(projectPosition);
    const QString url = m_files.getFileURL(FilesReadWrite::APP_STORAGE,
                                           getFilePathByType(FileType::Thumb, imageId, projectPosition));
    m_queue->queuePicture(
        url, [this, projectId, callback = std::move(callback)](const std::optional<QImage>& thumb) {
            // The list may have changed while the picture loaded: the result goes to the project it
            // was asked for, or nowhere.
            const int position = getProjectIndexByID(projectId);
            if (position < 0 || !callback) return;
            callback(position, thumb);
        });
}

// Paths and the background track of the current project.

QString ProjectStore::getFilePathByType(FileType type, int imageId,
                                        std::optional<int> projectPosition) const {
    // These two files belong to no film and are found without a current project; the other types
    // need a project id first.
    switch (type) {
    case FileType::Settings:
        return QStringLiteral("settings.json");
    case FileType::Projects:
        return QStringLiteral("projects.json");
    default:
        break;
    }
    const int projectId = projectIdAt(projectPosition.value_or(m_current));
    // An empty path tells callers that there is no such project. Several of them test for it
    // before they write.
    if (projectId <= 0) return {};
    // Image 7 of project 3 is project3/img7.jpg, its thumbnail project3/thmb7.jpg. projectFolders
    // reads these names back when the list is mended, so the patterns there and here have to
    // change together.
    const QString folder = "project" + QString::number(projectId) + "/";
    const QString n = QString::number(imageId);
    switch (type) {
    case FileType::Folder:
        return folder;
    case FileType::Img:
        return folder + "img" + n + ".jpg";
    case FileType::Thumb:
        return folder + "thmb" + n + ".jpg";
    case FileType::Rec:
        return folder + "audiorecording.wav";
    case FileType::Mixed:
        return folder + "audiomixed.wav";
    default:
        return {};
    }
}

int ProjectStore::currentBackgroundTrack() const {
    return intOf(currentRecord().value("bgtrackID"));
}

void ProjectStore::setCurrentBackgroundTrack(int trackId) {
    if (m_current >= 0 && m_current < aProjects.size()) {
        QJsonObject record = currentRecord();
        record["bgtrackID"] = trackId;
        setCurrentRecord(record);
    }
    saveProjects();
}

QImage ProjectStore::errorThumb() const {
    // Drawn at thumbnail size, so it can stand in the strip wherever a frame's own thumbnail did
    // not load.
    return errorPicture(THMB_WIDTH, THMB_HEIGHT);
}
