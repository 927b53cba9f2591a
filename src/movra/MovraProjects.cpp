/*
 * Runs a modal screen that shows either the films or the recycle bin in one scrolling area, with
 * m_binShown deciding which. Opening a list clears the selection, refills its model and resets the
 * buttons; a tap then sets selectedI, which the button handlers turn into calls on the project
 * store. selectedI counts in store order, the reverse of the rows, and points into the bin or into
 * oProjects depending on the mode. Changes to a film end by reopening a list, so an old index does
 * not outlive the data it came from. setParameters has to run before the handlers, because they
 * reach everything through studio.
 */
#include "MovraProjects.h"

#include "PictureShelfProvider.h"
#include "StudioContext.h"
#include "global/ButtonTouch.h"
#include "platform/Clip.h"

#include <QJsonObject>

MovraProjects::MovraProjects(QQuickItem* parent) : MovraComponent(parent) {
    // Both models report through the same signal, so the layout listens in one place whichever
    // list is showing.
    connect(&m_rows, &ProjectListModel::highlightShown, this, &MovraProjects::highlightShown);
    connect(&m_binRows, &ProjectListModel::highlightShown, this, &MovraProjects::highlightShown);
}

MovraProjects::~MovraProjects() {
    // The release listener captures this, so it must be gone before the object is. A handle of 0
    // means none was registered.
    if (studio && m_releaseHandle) studio->pointer().unlisten(m_releaseHandle);
}

void MovraProjects::componentComplete() {
    MovraComponent::componentComplete();
    setVisible(false);
    PictureShelfProvider::registerOn(this, ROW_PICTURES, m_rows.shelf());
    PictureShelfProvider::registerOn(this, BIN_PICTURES, m_binRows.shelf());
}

void MovraProjects::setParameters(StudioContext* context) {
    MovraComponent::setParameters(context);
    // Buttons the layout leaves out are null and are skipped. A null key wires the click but sets
    // no title, as for btnCancel.
    const auto wire = [this](ButtonTouch* button, const char* key, void (MovraProjects::*click)()) {
        if (!button) return;
        button->init([this, click](const QVariant&) { (this->*click)(); });
        if (key) button->setTitle(studio->localText().getTekst(QString::fromLatin1(key)));
    };
    m_headText = studio->localText().getTekst(QStringLiteral("projects_header"));
    m_binHeadText = studio->localText().getTekst(QStringLiteral("projects_bin_header"));
    m_binEmptyText = studio->localText().getTekst(QStringLiteral("projects_bin_empty"));
    emit textsChanged();
    wire(btnAdd, "btn_intro_add", &MovraProjects::clickAdd);
    wire(btnOpenProject, "btn_projects_open", &MovraProjects::clickOpenProject);
    wire(btnTitle, "btn_projects_title", &MovraProjects::clickTitle);
    wire(btnDelete, "btn_projects_delete", &MovraProjects::clickDelete);
    wire(btnCancel, nullptr, &MovraProjects::clickCancel);
    wire(btnBin, "btn_projects_bin", &MovraProjects::clickBin);
    wire(btnRestore, "btn_bin_restore", &MovraProjects::clickRestore);
    wire(btnDeleteForGood, "btn_bin_delete", &MovraProjects::clickDeleteForGood);
    scrl.init(this, mcContent, mcMask);
    // A swipe that ends beside the rows leaves the row it began on pressed; every release puts
    // the highlight back on the selection.
    if (!m_releaseHandle)
        m_releaseHandle =
            studio->pointer().listen(nullptr, PointerKind::Release, [this](const PointerEvent&) {
                if (isVisible()) showHighlight();
            });
}

// Building the list.

void MovraProjects::openProjects() {
    // The mode is set first because showSelectionButtons reads m_binShown. Renaming and deleting
    // also come through here to refresh the open list.
    setBinShown(false);
    selectedI = -1;
    showSelectionButtons(false);
    buildRows();
    studio->shieldBelowPanels(true);
    setVisible(true);
}

void MovraProjects::buildRows() {
    // oProjects and the rows are filled together from the same store state; selectedI is worked
    // out from the rows but looked up in oProjects, so refreshing just one would pick the wrong
    // film.
    oProjects = studio->projectStore().getProjects();
    // One frame takes the singular: "1 billede", else "0 billeder", "2 billeder".
    m_rows.build(studio->projectStore(), [this](int frames) {
        const QString unit =
            frames == 1 ? QStringLiteral("projects_frame") : QStringLiteral("projects_frames");
        return QString::number(frames) + studio->localText().getTekst(unit);
    });
    // The layout places the rows and sizes the list to them.
    if (mcContent) mcContent->setY(0);
}

// Selecting.

void MovraProjects::clickSelect(int projectId) {
    ProjectListModel& rows = m_binShown ? m_binRows : m_rows;
    if (!scrl.isScrolled()) {
        // The list stands newest first: its top row is the last project (in the bin, the
        // film deleted last).
        const int row = rows.rowOf(projectId);
        // With 5 rows, the top row 0 gives index 4 and the bottom row 4 gives index 0. An id
        // without a row gives -1, no selection. After a scroll this step is skipped, so the
        // earlier selection stays.
        selectedI = row < 0 ? -1 : rows.count() - 1 - row;
    }
    if (selectedI >= 0) showSelectionButtons(true);
    showHighlight();
}

void MovraProjects::showHighlight() {
    if (m_binShown)
        m_binRows.select(selectedI + 1);
    else
        m_rows.select(selectedId());
}

// With on false in the film list, only adding and the bin stay on offer; in the bin all seven
// buttons handled here are hidden. Cancel is not touched.
void MovraProjects::showSelectionButtons(bool on) {
    for (ButtonTouch* button : {btnTitle, btnDelete, btnOpenProject})
        if (button) button->setVisible(on && !m_binShown);
    for (ButtonTouch* button : {btnRestore, btnDeleteForGood})
        if (button) button->setVisible(on && m_binShown);
    if (btnAdd) btnAdd->setVisible(!m_binShown);
    if (btnBin) btnBin->setVisible(!m_binShown);
}

int MovraProjects::selectedId() const {
    // In the bin selectedI is a position among deleted films, so it must not be used on oProjects.
    // Callers treat 0 as no film.
    if (m_binShown || selectedI < 0 || selectedI >= oProjects.size()) return 0;
    return oProjects.at(selectedI).toObject().value("id").toInt();
}

// The buttons.

void MovraProjects::clickOpenProject() {
    btnOpenProject->setState(ButtonTouch::INACTIVE);
    const int id = selectedId();
    closeProjects();
    // Selecting comes after closeProjects, whose default check may set up a film itself, so the
    // chosen film has the last word.
    if (id > 0) studio->projectStore().selectProject(id);
}

void MovraProjects::clickTitle() {
    btnTitle->setState(ButtonTouch::INACTIVE);
    const int id = selectedId();
    if (id <= 0) return;
    const QString title = oProjects.at(selectedI).toObject().value("title").toString();
    // The id is captured now, so the answer applies to the film that was asked about. Cancelling
    // leaves list and selection as they were.
    studio->askTitle(title, [this, id](const QString& text, bool accepted) {
        if (!accepted) return;
        studio->film().retitleFilm(id, text);
        openProjects();
    });
}

void MovraProjects::clickDelete() {
    btnDelete->setState(ButtonTouch::INACTIVE);
    const int id = selectedId();
    if (id <= 0) return;
    studio->alert(QStringLiteral("alert_delete_project"), [this, id](bool ok) {
        if (!ok) return;
        studio->projectStore().deleteProject(id);
        openProjects();
    });
}

void MovraProjects::clickAdd() {
    btnAdd->setState(ButtonTouch::INACTIVE);
    // Nothing is created until the title is accepted; too little disk space ends it before the
    // question.
    if (!studio->hasDiskSpace()) return;
    studio->askTitle(studio->localText().getTekst(QStringLiteral("project_default_title")),
                     [this](const QString& text, bool accepted) {
                         if (!accepted) return;
                         const int id =
                             studio->projectStore().createNewProject(text, StudioContext::BASE_FPS);
                         closeProjects();
                         studio->projectStore().selectProject(id);
                     });
}

void MovraProjects::clickCancel() {
    btnCancel->setState(ButtonTouch::INACTIVE);
    // From the bin, back to the films.
    if (m_binShown)
        openProjects();
    else
        closeProjects();
}

// The recycle bin.

void MovraProjects::clickBin() {
    btnBin->setState(ButtonTouch::INACTIVE);
    if (scrl.isScrolled()) return;
    // Expired films go before the rows are built, so that row positions match the store's bin.
    studio->projectStore().expireBin();
    openBin();
}

void MovraProjects::openBin() {
    setBinShown(true);
    selectedI = -1;
    showSelectionButtons(false);
    const qint64 day = 24LL * 60 * 60 * 1000;
    m_binRows.buildBin(studio->projectStore(), [this, day](int frames, qint64 remainingMs) {
        const QString unit =
            frames == 1 ? QStringLiteral("projects_frame") : QStringLiteral("projects_frames");
        // Counted in whole days begun: a film with hours left still has "1 dag tilbage".
        const qint64 days = (remainingMs + day - 1) / day;
        const QString left =
            days == 1 ? QStringLiteral("projects_bin_day") : QStringLiteral("projects_bin_days");
        return QString::number(frames) + studio->localText().getTekst(unit) + " · " + QString::number(days) +
               studio->localText().getTekst(left);
    });
    if (mcContent) mcContent->setY(0);
}

void MovraProjects::setBinShown(bool on) {
    // Reopening the list already shown emits nothing. The selection is not reset here;
    // openProjects and openBin do that.
    if (m_binShown == on) return;
    m_binShown = on;
    if (!on) m_binRows.clear();
    emit binShownChanged();
}

void MovraProjects::clickRestore() {
    btnRestore->setState(ButtonTouch::INACTIVE);
    if (!m_binShown || selectedI < 0) return;
    studio->projectStore().restoreFilm(selectedI);
    buildRows(); // the film list behind the bin shows it again
    // Restoring shifts bin positions, so the bin is rebuilt and the selection dropped.
    openBin();
}

void MovraProjects::clickDeleteForGood() {
    btnDeleteForGood->setState(ButtonTouch::INACTIVE);
    if (!m_binShown || selectedI < 0) return;
    const int position = selectedI;
    // A position alone could mean another film by the time the question is answered, so the folder
    // is copied now and compared then.
    const QString folder = studio->projectStore().binnedFilms().at(size_t(position)).folder;
    studio->alert(QStringLiteral("alert_bin_delete"), [this, position, folder](bool ok) {
        if (!ok || !m_binShown) return;
        const auto& films = studio->projectStore().binnedFilms();
        // Only the film the question was about.
        if (position < int(films.size()) && films[size_t(position)].folder == folder)
            studio->projectStore().deleteFilmForGood(position);
        // Rebuilt after a yes even if nothing was deleted, so the rows show the bin as it now is.
        openBin();
    });
}

void MovraProjects::closeProjects() {
    setBinShown(false);
    // After the current film was deleted, the store opens the first one.
    studio->projectStore().checkSetupDefault();
    studio->shieldBelowPanels(false);
    setVisible(false);
}
