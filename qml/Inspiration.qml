import QtQuick
import Vidora

// The tutorial films page.
MovraInspiration {
    anchors.fill: parent
    btnClose: closeButton
    tHeader: header

    Rectangle { anchors.fill: parent; color: "#E9E1F7" }
    Text {
        id: header
        x: 40; y: 24
        font.family: "DejaVu Sans"; font.pixelSize: 40; font.bold: true
        color: "#7B5EA7"
    }
    KidButton {
        id: closeButton
        x: 900; y: 20; width: 96; height: 72
        colour: "#FF7A3D"
        fontSize: 36
        label.text: "✕"
    }
}
