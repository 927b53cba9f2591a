/*
 * Keeps a vector of places, each holding a project id, its button and its thumbnail, all created
 * and deleted here. A rebuild goes through reset, which empties the places and raises the
 * generation, then make for each place, then loadThumbnail. Thumbnail results come back later
 * through a callback that compares generations before it touches a button.
 */
#include "ProjectButtonList.h"

#include "model/ProjectStore.h"
#include "MovraUtilLoad.h"
#include "global/ButtonTouch.h"
#include "global/Load.h"
#include "platform/Picture.h"

#include <QLoggingCategory>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>

Q_LOGGING_CATEGORY(lcProjectButtons, "vidora.projectbuttons")

ProjectButtonList::~ProjectButtonList() {
    clear();
}

// The thumbnail goes before the button: it was made with an item of that button as its parent, so
// deleting the button first could leave img pointing at a deleted object. The place is blank
// afterwards, so releasing it again does nothing.
void ProjectButtonList::release(ProjectButton& button) {
    if (button.img) {
        button.img->setVisible(false);
        button.img->setParentItem(nullptr);
        button.img->clear();
        delete button.img;
    }
    if (button.mc) {
        button.mc->setVisible(false);
        button.mc->setParentItem(nullptr);
        delete button.mc;
    }
    button = {};
}

void ProjectButtonList::reset(int count) {
    for (ProjectButton& button : aButtons)
        release(button);
    aButtons.assign(size_t(std::max(count, 0)), ProjectButton{});
    ++gGeneration;
}

namespace {

ButtonTouch* create(QQmlComponent* component, QQuickItem* parent) {
    if (!component) return nullptr;
    // The parent's context lets the component see the names its surroundings see; a parent made
    // outside QML has none, and the component's own context serves instead.
    QQmlContext* context = qmlContext(parent) ? qmlContext(parent) : component->creationContext();
    QObject* made = component->beginCreate(context);
    auto* button = qobject_cast<ButtonTouch*>(made);
    if (!button) {
        qCWarning(lcProjectButtons) << "project button component does not make a ButtonTouch:"
                                    << component->errorString();
        // An object of the wrong type still has to complete, since every beginCreate needs its
        // completeCreate, before it is deleted.
        if (made) component->completeCreate();
        delete made;
        return nullptr;
    }
    // In the tree before it completes, so that it reaches the stage's pointer at once.
    button->setParent(parent);
    button->setParentItem(parent);
    component->completeCreate();
    return button;
}

} // namespace

ButtonTouch* ProjectButtonList::make(int position, int id, const QString& title, QQmlComponent* component,
                                     QQuickItem* parent) {
    if (position < 0 || position >= size()) return nullptr;
    ProjectButton& slot = aButtons[size_t(position)];
    // Making a button at a taken place replaces the old one together with its thumbnail.
    release(slot);
    ButtonTouch* button = create(component, parent);
    if (!button) button = new ButtonTouch(parent); // still a working button, without looks
    button->setTitle(title);
    slot = {id, button, nullptr};
    return button;
}

bool ProjectButtonList::setThumbnail(int position, const QImage& picture) {
    if (position < 0 || position >= size() || !aButtons[size_t(position)].mc) return false;
    ProjectButton& slot = aButtons[size_t(position)];
    QQuickItem* holder = slot.mc->mcIMG ? slot.mc->mcIMG : slot.mc;
    // The first picture creates the item and fixes its size to the holder's; later ones just
    // replace the image.
    if (!slot.img) {
        slot.img = new Picture(holder);
        slot.img->setSize(holder->size());
        slot.img->setSmooth(true);
    }
    slot.img->setImage(picture);
    return true;
}

void ProjectButtonList::setAllInactive() {
    for (const ProjectButton& button : aButtons)
        if (button.mc) button.mc->setState(ButtonTouch::INACTIVE);
}

// Empty places are passed over, so their default id of 0 is not taken for a match.
int ProjectButtonList::positionOf(int id) const {
    for (size_t i = 0; i < aButtons.size(); ++i)
        if (aButtons[i].mc && aButtons[i].id == id) return int(i);
    return -1;
}

ButtonTouch* ProjectButtonList::button(int position) const {
    return position >= 0 && position < size() ? aButtons[size_t(position)].mc : nullptr;
}

Picture* ProjectButtonList::thumbnail(int position) const {
    return position >= 0 && position < size() ? aButtons[size_t(position)].img : nullptr;
}

void ProjectButtonList::loadThumbnail(ProjectStore& store, int position, int imageId) {
    const int generation = gGeneration;
    store.loadThumbnail(
        imageId, position, [this, &store, generation](int now, const std::optional<QImage>& thumb) {
            // A result asked for by an earlier build carries a position in that build's list.
            if (generation != gGeneration) return;
            setThumbnail(now, thumb ? *thumb : store.errorThumb());
        });
}
