pragma ComponentBehavior: Bound
import QtQuick
import Vidora

// The frame-rate picker: slower and faster around the scale of rates, with a yellow marker on
// the chosen one.
MovraQuickFPS {
    id: picker
    width: 412
    height: 112
    btnSlower: slower
    btnFaster: faster

    Rectangle {
        anchors.fill: parent
        radius: Theme.radius
        color: Theme.inkLight
        border.color: Theme.yellow
        border.width: 3
    }
    Text {
        id: head
        text: picker.headText
        x: 96; y: 6
        width: 220
        height: 26
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        font.family: Theme.font
        font.pixelSize: 15
        font.bold: true
        color: Theme.cream
        fontSizeMode: Text.Fit
        minimumPixelSize: 10
    }
    Rectangle { x: 101; y: 40; width: 210; height: 60; radius: 14; color: Theme.ink }
    Rectangle {
        id: marker
        property bool tapTarget: true // a touch on it is meant for the picker, not the menu
        x: picker.markerX; y: 36
        width: 35; height: 68
        radius: 12
        color: Theme.yellow
        border.color: Theme.white
        border.width: 3
    }
    Repeater {
        model: [1, 2, 3, 4, 6, 12]
        Text {
            required property int modelData
            required property int index
            x: 101 + index * 35; y: 40
            width: 35; height: 60
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            text: modelData
            font.family: Theme.font
            font.pixelSize: modelData === 12 ? 19 : 23
            font.bold: true
            color: modelData === picker.shownFPS ? Theme.ink : Theme.cream
        }
    }
    KidButton {
        id: slower
        x: 8; y: 30
        width: 84; height: 72
        colour: Theme.blue
        fontSize: 44
        label.text: "−"
    }
    KidButton {
        id: faster
        x: 320; y: 30
        width: 84; height: 72
        colour: Theme.blue
        fontSize: 44
        label.text: "+"
    }
}
