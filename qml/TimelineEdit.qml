import QtQuick
import Vidora

// The edit panel over a thumbnail: a big delete and a big duplicate button, and above them the
// delete confirmation. The card catches taps so that nothing beneath it reacts.
MovraTimelineEdit {
    id: edit
    // The width the confirmation must stay inside.
    property real areaWidth: 1024
    property alias question: confirm.question
    property alias confirmShown: confirm.visible
    width: 160
    height: 96
    btnDelete: deleteButton
    btnDuplicate: duplicateButton
    mcConfirm: confirm

    Rectangle {
        property bool tapTarget: true
        x: edit.width / 2 - 12
        y: 72
        width: 24; height: 24
        rotation: 45
        color: Theme.yellow
        border.color: Theme.white; border.width: Theme.border
    }
    Rectangle {
        property bool tapTarget: true
        width: edit.width
        height: 86
        radius: Theme.radius
        color: Theme.yellow
        border.color: Theme.white
        border.width: Theme.border
    }
    KidButton {
        id: deleteButton
        x: 8; y: 9
        width: 68; height: 68
        colour: Theme.colourDelete
        // A rubbish bin.
        Item {
            anchors.centerIn: parent
            width: 32; height: 38
            Rectangle { x: 11; y: 0; width: 10; height: 5; radius: 2; color: Theme.white }
            Rectangle { x: 0; y: 4; width: 32; height: 6; radius: 3; color: Theme.white }
            Rectangle {
                x: 4; y: 12; width: 24; height: 26; radius: 4; color: Theme.white
                Row {
                    anchors.centerIn: parent
                    spacing: 4
                    Repeater {
                        model: 3
                        Rectangle { width: 3; height: 16; radius: 1; color: Theme.colourDelete }
                    }
                }
            }
        }
    }
    KidButton {
        id: duplicateButton
        x: 84; y: 9
        width: 68; height: 68
        colour: Theme.green
        // Two frames, the front one with a plus.
        Item {
            anchors.centerIn: parent
            width: 38; height: 34
            Rectangle {
                x: 0; y: 0; width: 26; height: 22; radius: 4
                color: "transparent"; border.color: Theme.white; border.width: Theme.border
            }
            Rectangle {
                x: 12; y: 12; width: 26; height: 22; radius: 4; color: Theme.white
                Text {
                    anchors.centerIn: parent
                    text: "+"
                    font.family: Theme.font; font.pixelSize: 22; font.bold: true
                    color: Theme.green
                }
            }
        }
    }
    TimelineConfirm {
        id: confirm
        y: -height - 16
        // Centred over the panel, but kept inside the strip's width.
        x: Math.max(8 - edit.x, Math.min((edit.width - width) / 2, edit.areaWidth - 8 - width - edit.x))
    }
}
