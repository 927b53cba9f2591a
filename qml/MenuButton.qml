import QtQuick
import Vidora

// A tool button of the studio menu: a bright tile with a big sign above its title. "active"
// (a switch that is on, a running mode) shows a yellow ring.
ButtonTouch {
    id: button
    property color colour: Theme.orange
    property string sign: ""
    property color signColour: Theme.white
    property color textColour: Theme.white
    // Drawn pictures go into the sign's place instead of a character.
    default property alias picture: signArea.data
    width: 116
    height: 104

    Rectangle {
        anchors.fill: face
        anchors.topMargin: 6
        anchors.bottomMargin: -6
        radius: face.radius
        color: Qt.darker(button.colour, 1.5)
    }
    Rectangle {
        id: face
        width: parent.width
        height: parent.height
        radius: Theme.radius
        color: button.colour
        border.color: Theme.white
        border.width: Theme.border
        Item {
            id: signArea
            x: (parent.width - width) / 2
            y: 8
            width: 56
            height: 52
            Text {
                anchors.centerIn: parent
                text: button.sign
                font.family: Theme.font
                font.pixelSize: 40
                font.bold: true
                color: button.signColour
            }
        }
        Text {
            id: label
            text: button.title
            x: 6
            y: 62
            width: parent.width - 12
            height: 34
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            font.family: Theme.font
            font.pixelSize: 15
            font.bold: true
            color: button.textColour
            fontSizeMode: Text.Fit
            minimumPixelSize: 10
        }
    }
    states: [
        State { name: "inactive" },
        State { name: "down"; PropertyChanges { target: face; y: 5; color: Qt.darker(button.colour, 1.1) } },
        State { name: "active"; PropertyChanges { target: face; border.color: Theme.yellow; border.width: 7 } }
    ]
}
