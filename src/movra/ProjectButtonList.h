#pragma once

#include <QImage>
#include <QString>

#include <vector>

class ButtonTouch;
class ProjectStore;
class Picture;
class QQmlComponent;
class QQuickItem;

// One button per project, indexed by the project's position in the project list: the rows of
// the projects screen and the tiles of the start page. The list owns the buttons and their
// thumbnails. Each rebuild starts a new generation, so that a thumbnail asked for by an
// earlier build can be told apart when it arrives.
class ProjectButtonList {
public:
    struct ProjectButton {
        int id = 0;               // the project id
        ButtonTouch* mc = nullptr; // the row or tile
        Picture* img = nullptr;    // its thumbnail, none until one arrives
    };

    ProjectButtonList() = default;
    ~ProjectButtonList();
    ProjectButtonList(const ProjectButtonList&) = delete;
    ProjectButtonList& operator=(const ProjectButtonList&) = delete;

    // Releases every button and thumbnail and makes count empty places: a new generation.
    void reset(int count);
    void clear() { reset(0); }
    // Makes the button of the project at position from component (its root must be a
    // ButtonTouch) inside parent, with the project id as its identifier.
    ButtonTouch* make(int position, int id, const QString& title, QQmlComponent* component, QQuickItem* parent);
    // Puts the picture into the mcIMG of the button at position, filling it. False when no
    // button stands there.
    bool setThumbnail(int position, const QImage& picture);
    // Asks the store for the thumbnail of imageId of the project at position; it lands on that
    // button (the error thumbnail when it does not load) unless the list was built again since.
    void loadThumbnail(ProjectStore& store, int position, int imageId);

    void setAllInactive();
    // The position of the project id, -1 when it has no button.
    int positionOf(int id) const;
    ButtonTouch* button(int position) const;
    Picture* thumbnail(int position) const;
    int size() const { return int(aButtons.size()); }
    int generation() const { return gGeneration; }

private:
    void release(ProjectButton& button);

    std::vector<ProjectButton> aButtons;
    int gGeneration = 0;
};
