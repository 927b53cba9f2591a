import QtQuick
import Vidora

// The tutorial films page.
MovraInspiration {
    anchors.fill: parent
    btnClose: closeButton
    tHeader: header

    Rectangle { anchors.fill: parent; color: Theme.lavender }
    Text {
        id: header
        x: 40; y: 24
        font.family: Theme.font; font.pixelSize: Theme.textHuge; font.bold: true
        color: Theme.purple
    }
    KidButton {
        id: closeButton
        x: 900; y: 20; width: 96; height: 72
        colour: Theme.colourClose
        fontSize: Theme.textSign
        label.text: "✕"
    }
}
