import QtQuick
import Vidora

// The start page.
MovraIntro {
    id: intro
    // The native video surface's rectangle, which the page ground leaves open.
    property rect videoHole: Qt.rect(0, 0, 0, 0)
    anchors.fill: parent
    mcVideoContainer: videoContainer
    btnPlay: playButton
    btnAddProject: addButton
    btnInspiration: inspirationButton
    mcContent: content
    mcMask: mask

    // The page ground; it takes the taps that miss a button, so that the tile row scrolls from
    // anywhere on the page. It leaves the native video surface open.
    Item {
        property bool tapTarget: true
        anchors.fill: parent
    }
    Backdrop {
        anchors.fill: parent
        hole: intro.videoHole
        content: Component {
            Rectangle {
                gradient: Gradient {
                    GradientStop { position: 0.0; color: "#8FD3F4" }
                    GradientStop { position: 0.62; color: "#FFF6D8" }
                    GradientStop { position: 1.0; color: "#FFE7A8" }
                }
            }
        }
    }
    // Small logo in the corner.
    Row {
        x: 36; y: 14; spacing: 2
        Repeater {
            model: ["V", "I", "D", "O", "R", "A"]
            Text {
                required property string modelData
                required property int index
                text: modelData
                font.family: "DejaVu Sans"; font.pixelSize: 44; font.bold: true
                color: ["#FF7A3D", "#FFC93C", "#35B36B", "#2E86DE", "#7B5EA7", "#F25F8E"][index]
                style: Text.Outline; styleColor: "white"
            }
        }
    }
    // The film's frame; the film plays in videoContainer inside it.
    Rectangle {
        x: 30; y: 72; width: 572; height: 332
        radius: 22
        color: "transparent"
        border.color: "white"; border.width: 6
    }
    Rectangle {
        id: videoContainer
        x: 42; y: 84; width: 548; height: 308
        color: "#2B2D42"
        clip: true
        // Under the film, and in its place when it cannot play: a little film strip.
        Row {
            anchors.centerIn: parent
            spacing: 14
            Repeater {
                model: ["#FF7A3D", "#FFC93C", "#35B36B", "#2E86DE"]
                Rectangle {
                    required property string modelData
                    required property int index
                    width: 96; height: 72; radius: 10
                    color: modelData
                    border.color: "white"; border.width: 4
                    rotation: (index % 2 ? 4 : -4)
                }
            }
        }
    }
    KidButton {
        id: playButton
        x: 52; y: 316; width: 72; height: 64
        colour: "#FF7A3D"
        fontSize: 28
        visible: false
        // Active while the film plays: the pause sign; otherwise the play sign.
        label.text: status === "active" ? "❚❚" : "▶"
    }
    KidButton {
        id: addButton
        x: 632; y: 96; width: 356; height: 132
        colour: "#35B36B"
        fontSize: 34
        Rectangle {
            x: 22; y: 36; width: 60; height: 60; radius: 30; color: "white"
            Text { anchors.centerIn: parent; text: "+"; font.pixelSize: 52; font.bold: true; color: "#35B36B"; font.family: "DejaVu Sans" }
        }
        label.anchors.leftMargin: 90
    }
    KidButton {
        id: inspirationButton
        x: 632; y: 262; width: 356; height: 96
        colour: "#7B5EA7"
        fontSize: 28
    }
    // The tile row: the films in a scrolling window, newest first.
    Item {
        id: rowFrame
        x: 36; y: 418; width: 952; height: 146
        Rectangle {
            anchors.fill: parent
            radius: Theme.radius
            color: Theme.tint(Theme.white, 0.4)
            border.color: Theme.white; border.width: 3
        }
        Item {
            id: mask
            x: 6; y: 6
            width: parent.width - 12; height: parent.height - 12
            clip: true
            IntroTileRow {
                id: content
                page: intro
                height: mask.height
            }
        }
        Text {
            id: projectsHeader
            text: intro.projectsHeaderText
            visible: intro.tiles.count === 0
            anchors.centerIn: parent
            font.family: Theme.font; font.pixelSize: Theme.textBig; font.bold: true
            color: Theme.ink
        }
    }
}
