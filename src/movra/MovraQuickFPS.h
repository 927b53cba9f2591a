#pragma once

#include "MovraComponent.h"

#include <array>

class ButtonTouch;

Q_MOC_INCLUDE("global/ButtonTouch.h")

// The frame-rate picker inside the studio menu: two buttons step the current project's rate
// through a fixed scale, and the marker stands over the chosen rate.
class MovraQuickFPS : public MovraComponent {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(ButtonTouch* btnSlower MEMBER btnSlower)
    Q_PROPERTY(ButtonTouch* btnFaster MEMBER btnFaster)
    // The rate the marker shows, for the looks.
    Q_PROPERTY(int shownFPS READ shownFPS NOTIFY shownFPSChanged)
    // Where the marker stands, in the picker.
    Q_PROPERTY(int markerX READ currentMarkerX NOTIFY shownFPSChanged)
    Q_PROPERTY(QString headText READ headText NOTIFY textsChanged)
public:
    // Texts the layout binds to.
    QString headText() const { return m_headText; }
    static constexpr std::array<int, 6> aFPS{1, 2, 3, 4, 6, 12};
    static constexpr int startX = 101;
    static constexpr int pxIncrement = 35;

    // The index of fps on the scale; the fastest rate for one that is not on it.
    static int indexOf(int fps);
    static int markerX(int index) { return index * pxIncrement + startX; }

    explicit MovraQuickFPS(QQuickItem* parent = nullptr) : MovraComponent(parent) {}
    void setParameters(StudioContext* context) override;
    // The stored rate of a project that was set up; no report back.
    void setFPS(int fps);
    // One step slower (-1) or faster (+1), stored in the current project.
    void clickFpsChange(int direction);
    int shownFPS() const { return aFPS[size_t(fpsI)]; }
    int currentMarkerX() const { return markerX(fpsI); }

    int fpsI = int(aFPS.size()) - 1;
    ButtonTouch* btnSlower = nullptr;
    ButtonTouch* btnFaster = nullptr;

signals:
    void shownFPSChanged();

private:
    void moveMarker();

signals:
    void textsChanged();

private:
    QString m_headText;
};
