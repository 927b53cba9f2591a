#include "MovraIntro.h"

#include "Movra.h"
#include "MovraQuickTitle.h"
#include "global/ButtonTouch.h"

#include <QJsonObject>

MovraIntro::MovraIntro(QQuickItem* parent) : MovraComponent(parent) {}

MovraIntro::~MovraIntro() {
    if (movra && m_releaseHandle) movra->pointer().unlisten(m_releaseHandle);
}

void MovraIntro::componentComplete() {
    MovraComponent::componentComplete();
    setVisible(false);
}

void MovraIntro::setParameters(Movra* controller) {
    MovraComponent::setParameters(controller);
    if (btnInspiration) {
        btnInspiration->setTitle(movra->localText.getTekst(QStringLiteral("btn_inspir")));
        btnInspiration->init([this](const QVariant&) { clickInspiration(); });
    }
    if (btnAddProject) {
        btnAddProject->setTitle(movra->localText.getTekst(QStringLiteral("btn_intro_add")));
        btnAddProject->init([this](const QVariant&) { clickAddProject(); });
    }
    if (tProjectsHeader)
        tProjectsHeader->setProperty("text", movra->localText.getTekst(QStringLiteral("projects_header")));
    // The row takes its touches on the whole page.
    scrl.init(this, mcContent, mcMask);
    // A swipe that ends beside the tiles leaves the tile it began on pressed.
    if (!m_releaseHandle)
        m_releaseHandle = movra->pointer().listen(nullptr, PointerKind::Release, [this](const PointerEvent&) {
            if (isVisible()) aButtons.setAllInactive();
        });
}

void MovraIntro::openIntro() {
    setVisible(true);
    openProjects();
}

void MovraIntro::closeIntro() {
    if (!isVisible()) return;
    aButtons.clear();
    setVisible(false);
}

// The tile row.

void MovraIntro::openProjects() {
    oProjects = movra->getProjects();
    const int count = int(oProjects.size());
    if (tProjectsHeader) tProjectsHeader->setVisible(count == 0);
    aButtons.reset(count);
    // Newest first: the last project of the list is the first tile.
    for (int tile = 0; tile < count; ++tile)
        makeTile(count - 1 - tile, tile);
    if (mcContent) {
        mcContent->setWidth(count * TILE_PITCH);
        mcContent->setX(0);
    }
}

void MovraIntro::makeTile(int position, int tile) {
    const QJsonObject project = oProjects.at(position).toObject();
    const int id = project.value("id").toInt();
    ButtonTouch* button =
        aButtons.make(position, id, project.value("title").toString(), tileComponent, mcContent);
    button->setPosition({double(tile * TILE_PITCH), 0});
    button->init([this](const QVariant& projectId) { clickProject(projectId.toInt()); }, id);
    const QJsonArray timeline = project.value("timeline").toArray();
    if (timeline.isEmpty()) return;
    aButtons.loadThumbnail(*movra, position, timeline.first().toInt());
}

// Touches.

void MovraIntro::clickProject(int projectId) {
    aButtons.setAllInactive();
    if (scrl.isScrolled()) return;
    bool listed = false;
    for (const QJsonValue& project : movra->getProjects())
        listed = listed || project.toObject().value("id").toInt() == projectId;
    if (listed) movra->selectProject(projectId);
}

void MovraIntro::clickAddProject() {
    btnAddProject->setState(ButtonTouch::INACTIVE);
    if (scrl.isScrolled()) return;
    if (!movra->hasDiskSpace()) return;
    movra->mcQuickTitle->openQuickTitle(movra->localText.getTekst(QStringLiteral("project_default_title")),
                                        [this](const QString& text, bool accepted) {
                                            if (!accepted) return;
                                            movra->selectProject(movra->createNewProject(text, Movra::BASE_FPS));
                                        });
}

void MovraIntro::clickInspiration() {
    btnInspiration->setState(ButtonTouch::INACTIVE);
    closeIntro();
    movra->framePause.pause([this] { movra->openInspiration(); }, 12);
}
