/*
 * Runs a headless studio on a storage folder and edits its films at random without end, so that
 * the process can be killed in the middle of any change. Each change is announced on a file
 * descriptor with a B line before it starts, and a D line follows once it has been made. A reader
 * can thus tell finished changes from those that were under way. Captures are the exception: they
 * wait in a list that is looked through with every display frame, and are answered when the store
 * no longer holds them as pending. Between steps the studio runs until it is idle.
 */
#include "CrashRig.h"

#include "StudioHost.h"
#include "doubles/HeadlessDevices.h"
#include "features/overlays/AlertOverlay.h"
#include "features/overlays/LoadQueue.h"
#include "features/overlays/WaitOverlay.h"
#include "model/FilmOperation.h"
#include "model/ProjectStore.h"
#include "model/SoundCatalogue.h"
#include "model/Wave.h"
#include "movra/Movra.h"
#include "movra/MovraMenu.h"
#include "movra/MovraRecImage.h"
#include "movra/MovraTimeline.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

// Owns the studio and the devices it runs on. A step makes sure that a film is open, makes one
// change and lets the studio settle. All choices come from the one seeded generator.
class Child {
public:
    Child(const QString& storageDir, std::uint32_t seed, int fd, bool undoMix)
        : m_storage(storageDir), m_rng(seed), m_fd(fd), m_undoMix(undoMix) {
        // Loading can fail here without an exception; run asks the host's ok before it touches the
        // studio.
        m_host = std::make_unique<StudioHost>(
            m_devices.makePlatform(storageDir, QStringLiteral(VIDORA_ASSETS_DIR)));
    }

    // Returns only when the start fails: 2 if the studio does not load, 3 if it has not finished
    // starting within 2000 frames. After that the steps go on until the process is ended from
    // outside or a report cannot be written.
    int run() {
        if (!m_host->ok()) return 2;
        for (int i = 0; i < 2000 && !movra()->startupComplete(); ++i)
            frame();
        if (!movra()->startupComplete()) return 3;
        frames(36);
        // Tells the reader that the start is over; no change has been made before this line.
        report("R");
        for (;;)
            step();
    }

private:
    Movra* movra() const { return m_host->movra(); }
    ProjectStore& store() { return movra()->projectStore(); }
    // Display frames are advanced through here and not on the devices directly, so that a capture
    // is acknowledged soon after it is stored, whatever step is running by then.
    void frame() {
        m_devices.frames(1, true);
        reportStoredCaptures();
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i)
            frame();
    }
    // Idle means that no frame pause is pending, nothing is loading and the wait overlay is gone.
    // A step begun earlier would meet a studio still busy with the last one.
    bool idle() {
        return !movra()->framePause().pending() && !movra()->loadQueue().loading() &&
               !movra()->waitOverlay().shown();
    }
    // An alert is confirmed before idleness is asked, so none stays open into the next step. After
    // 3000 frames the wait is given up and the steps go on.
    void settle() {
        for (int i = 0; i < 3000; ++i) {
            if (movra()->alertOverlay().shown()) movra()->alertOverlay().ok();
            if (idle()) return;
            frame();
        }
    }
    // Writes straight to the descriptor, without a buffer in this process, so a line whose write
    // has returned is not lost when the process is killed. The loop continues after a partial
    // write.
    void report(const std::string& line) {
        const std::string text = line + "\n";
        ssize_t left = ssize_t(text.size());
        const char* at = text.data();
        while (left > 0) {
            const ssize_t n = ::write(m_fd, at, size_t(left));
            // Ends the process at once, without destructors or exit handlers, so the studio gets
            // no chance to tidy its storage. Without a reader, further changes would go
            // unrecorded.
            if (n <= 0) _exit(4);
            at += n;
            left -= n;
        }
    }
    // Gives 0 to n - 1 and needs n to be at least 1, so callers make sure that there is something
    // to pick from.
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_rng); }
    // The store's current index is a position in the list, while the reports need the film's
    // lasting id.
    int currentId() { return store().projectIdAt(movra()->projectStore().currentProjectIndex()); }
    // A copy, so that a list taken before a change can be compared with the one after it.
    std::vector<int> timeline() {
        std::vector<int> ids;
        for (const QJsonValue& v : movra()->projectStore().getCurrentProjectTimeline())
            ids.push_back(v.toInt());
        return ids;
    }

    // Captures are acknowledged once the store holds them for good, which may be frames later.
    void reportStoredCaptures() {
        for (auto it = m_captures.begin(); it != m_captures.end();) {
            const auto [project, image] = *it;
            // The store is asked about an image number alone, so the answer is used only while the
            // capture's film is the current one.
            if (store().isFramePending(image) && project == currentId()) {
                ++it;
                continue;
            }
            // D needs the image to be on the current film's timeline. A capture that was taken
            // back meanwhile, or whose film is no longer current, gets an F line, which ends the
            // wait without claiming that the frame is stored.
            const bool listed = project == currentId() && contains(timeline(), image);
            report((listed ? "D capture " : "F capture ") + std::to_string(project) + " " +
                   std::to_string(image));
            // erase returns the next element, so the iterator is not advanced here as well.
            it = m_captures.erase(it);
        }
    }
    static bool contains(const std::vector<int>& ids, int id) {
        return std::find(ids.begin(), ids.end(), id) != ids.end();
    }

    // Leaves at least one film in the list, which the picks of the steps rely on. An open film on
    // the app page is kept; otherwise one is chosen at random, after creating one if the list is
    // empty.
    void ensureProject() {
        if (movra()->projectStore().currentProjectIndex() >= 0 && movra()->currentPage() == Movra::Page::App)
            return;
        if (movra()->projectStore().getProjects().isEmpty()) movra()->projectStore().createNewProject();
        const int position = pick(int(movra()->projectStore().getProjects().size()));
        movra()->projectStore().selectProject(store().projectIdAt(position));
        settle();
    }

    // The mix for undo histories: rolls 0 to 29 capture and 70 to 99 undo, 30 in 100 each, with
    // the other changes between. It contains no step that creates, deletes or restores a film.
    void undoStep() {
        const int roll = pick(100);
        if (roll < 30)
            capture();
        else if (roll < 42)
            deleteFrame();
        else if (roll < 50)
            duplicate();
        else if (roll < 55)
            rename();
        else if (roll < 60)
            frameRate();
        else if (roll < 65)
            backgroundTrack();
        else if (roll < 70)
            recording();
        else
            undo();
    }

    void step() {
        ensureProject();
        if (m_undoMix) {
            undoStep();
            return settle();
        }
        // The limits are cumulative: a roll of 45 to 52 deletes a frame, which is 8 in 100. Moving
        // one limit changes the share of the branches on both sides of it.
        const int roll = pick(100);
        if (roll < 38)
            capture();
        else if (roll < 45)
            undo();
        else if (roll < 53)
            deleteFrame();
        else if (roll < 61)
            duplicate();
        else if (roll < 67)
            rename();
        else if (roll < 73)
            frameRate();
        else if (roll < 79)
            backgroundTrack();
        else if (roll < 85)
            recording();
        else if (roll < 90)
            newProject();
        else if (roll < 95)
            restoreProject();
        else
            deleteProject();
        settle();
    }

    // The film's id is read first, because the capture is reported under it even when its
    // acknowledgement comes much later.
    void capture() {
        const int project = currentId();
        report("B capture " + std::to_string(project));
        const std::vector<int> before = timeline();
        movra()->waitOverlay().wait(true);
        frames(3);
        movra()->mcRecImg->captureImage();
        // The new image is found by comparison: 4, 5 before and 4, 5, 9 after means that 9 was
        // captured. If nothing was added, the B line stays without an answer.
        for (int id : timeline())
            if (!contains(before, id)) m_captures.emplace_back(project, id);
        reportStoredCaptures();
    }
    // Picks a frame of the strip for its edit panel; false when the film has none.
    bool chooseFrame() {
        MovraTimeline* strip = movra()->mcTimeline;
        const int count = strip->frames()->count();
        if (count == 0) return false;
        strip->selectFrame(pick(count));
        return true;
    }
    void deleteFrame() {
        if (!chooseFrame()) return;
        MovraTimeline* strip = movra()->mcTimeline;
        // Read before the deletion, since afterwards the same position belongs to another frame or
        // to none.
        const int id = strip->frames()->idAt(strip->frameIndex());
        const std::string which = std::to_string(currentId()) + " " + std::to_string(id);
        report("B delframe " + which);
        movra()->waitOverlay().wait(true);
        strip->deleteByID();
        report("D delframe " + which);
    }
    // The copy's id is not known beforehand, so the B line names just the film and the D line adds
    // the id. Unlike a capture, the copy is acknowledged as soon as the call returns.
    void duplicate() {
        if (!chooseFrame()) return;
        const int project = currentId();
        report("B dup " + std::to_string(project));
        const std::vector<int> before = timeline();
        movra()->waitOverlay().wait(true);
        movra()->mcTimeline->duplicateImg();
        for (int id : timeline())
            if (!contains(before, id)) report("D dup " + std::to_string(project) + " " + std::to_string(id));
    }
    void rename() {
        const int project = currentId();
        const QString title = QStringLiteral("Film %1").arg(pick(1000));
        changeSetting(project, "title", title, [&] { movra()->film().retitleFilm(project, title); });
    }
    void frameRate() {
        static const int rates[] = {1, 2, 3, 4, 6, 12};
        const int fps = rates[pick(6)];
        changeSetting(currentId(), "fps", QString::number(fps), [&] { movra()->film().setRate(fps); });
    }
    void backgroundTrack() {
        const auto& tracks = SoundCatalogue::backgroundTracks();
        // One draw in three sets the id 0, the others take an entry of the catalogue, which must
        // not be empty.
        const int id = pick(3) == 0 ? 0 : tracks[size_t(pick(int(tracks.size())))].id;
        changeSetting(currentId(), "bgtrackID", QString::number(id),
                      [&] { movra()->soundTracks().setBackgroundTrack(id); });
    }
    // The field names are those of the project record, which checkSettings reads back from
    // projects.json. The value stands last on the line because a title such as "Film 7" contains a
    // space.
    template <typename Change>
    void changeSetting(int project, const char* field, const QString& value, Change change) {
        const std::string what = std::to_string(project) + " " + field + " " + value.toStdString();
        report("B set " + what);
        change();
        report("D set " + what);
    }
    void recording() {
        report("B recording " + std::to_string(currentId()));
        const int seconds10 = 1 + pick(20);
        // 4410 sample pairs of four bytes are a tenth of a second at 44100 Hz in stereo. A draw of
        // 3 gives 52920 bytes, and the longest recording lasts two seconds.
        QByteArray samples(qsizetype(seconds10) * 4410 * 4, '\0');
        // Every 97th byte gets the low byte of its own index, so the recording is not plain
        // silence.
        for (qsizetype i = 0; i < samples.size(); i += 97)
            samples[i] = char(i);
        // The present background track is handed back, so that only the recording is replaced.
        movra()->soundTracks().setSoundBuffers(Wave::encode(samples),
                                               movra()->soundTracks().backgroundTrack());
        movra()->soundTracks().saveRecordedSound();
        // The 0 fills the place where the frame lines carry an image id.
        report("D recording " + std::to_string(currentId()) + " 0");
    }
    // Takes the film's last change back, told in the words of the change it makes: a deleted
    // frame restored, a copy deleted, a setting set to what it was.
    void undo() {
        const int project = currentId();
        // The inverse is worked out before the click, because the B lines must be out before the
        // change and the last change is a different one afterwards.
        const std::optional<FilmOperation> last = movra()->film().lastChange();
        if (!last) return;
        const FilmOperation back = last->inverse();
        std::vector<std::string> lines;
        const std::string p = std::to_string(project);
        using Kind = FilmOperation::Kind;
        switch (back.kind()) {
        // One operation may cover several frames and then gives a line for each: undoing the
        // deletion of 8 and 9 in film 3 yields "restore 3 8" and "restore 3 9".
        case Kind::AddFrames:
            for (int id : back.ids())
                lines.push_back("restore " + p + " " + std::to_string(id));
            break;
        case Kind::RemoveFrames:
            for (int id : back.ids())
                lines.push_back("delframe " + p + " " + std::to_string(id));
            break;
        case Kind::Title:
            lines.push_back("set " + p + " title " + back.titleAfter().toStdString());
            break;
        case Kind::Rate:
            lines.push_back("set " + p + " fps " + std::to_string(back.after()));
            break;
        case Kind::Track:
            lines.push_back("set " + p + " bgtrackID " + std::to_string(back.after()));
            break;
        // Other kinds of change are told only as an undo in this film, with 0 in place of an id.
        default:
            lines.push_back("undo " + p + " 0");
            break;
        }
        for (const std::string& line : lines)
            report("B " + line);
        movra()->mcMenu->clickUndo();
        for (const std::string& line : lines)
            report("D " + line);
    }
    // Keeps the list at six films or so: from six on, the step deletes one instead. The new id is
    // known only after the call, hence the 0 in the B line.
    void newProject() {
        if (movra()->projectStore().getProjects().size() >= 6) return deleteProject();
        report("B newproject 0");
        const int id = movra()->projectStore().createNewProject();
        report("D newproject " + std::to_string(id) + " 0");
        movra()->projectStore().selectProject(id);
    }
    // Picks among all listed films, the open one included; if that leaves none current,
    // ensureProject opens another at the next step.
    void deleteProject() {
        const int position = pick(int(movra()->projectStore().getProjects().size()));
        const int id = store().projectIdAt(position);
        report("B delproject " + std::to_string(id));
        movra()->projectStore().deleteProject(id);
        report("D delproject " + std::to_string(id) + " 0");
    }

    // Brings back a film of the recycle bin that keeps its id, one that no other film of the bin
    // has (the rig knows frames by film id).
    void restoreProject() {
        const auto& binned = movra()->projectStore().binnedFilms();
        const auto idOf = [](const FilmBin::Entry& entry) { return entry.record.value("id").toInt(); };
        for (int position = 0; position < int(binned.size()); ++position) {
            const int id = idOf(binned[size_t(position)]);
            // Skips a film whose id occurs twice in the bin, is in use in the list, or still has a
            // project folder in the storage.
            const long sameId = std::count_if(binned.begin(), binned.end(),
                                              [&](const FilmBin::Entry& entry) { return idOf(entry) == id; });
            if (sameId > 1 || store().getProjectIndexByID(id) >= 0 ||
                QDir(m_storage + "/project" + QString::number(id)).exists())
                continue;
            report("B restorefilm " + std::to_string(id));
            // Acknowledged only if the film came back under its old id; otherwise the B line stays
            // unanswered.
            if (movra()->projectStore().restoreFilm(position) == id)
                report("D restorefilm " + std::to_string(id) + " 0");
            // The restore may have changed the bin that the loop refers to, so the loop must not
            // go on.
            return;
        }
        // With no film fit to restore, a deletion is made instead, which can give later steps one.
        deleteProject();
    }

    QString m_storage;
    // Must stay above m_host: members are destroyed in reverse order, and the studio has to go
    // before the devices it runs on.
    HeadlessDevices m_devices;
    std::unique_ptr<StudioHost> m_host;
    std::mt19937 m_rng;
    int m_fd;
    bool m_undoMix;
    // Captures made but not yet answered, as film and image; capture adds them and
    // reportStoredCaptures takes them out.
    std::vector<FrameKey> m_captures;
};

} // namespace

// Writes to the descriptor but does not close it. The return value is that of a failed start.
int runCrashChild(const QString& storageDir, std::uint32_t seed, int fd, bool undoMix) {
    Child child(storageDir, seed, fd, undoMix);
    return child.run();
}
