import QtQuick
import Vidora

// A group of tracks of one mood: a bright card with the mood's picture sign and its buttons.
Rectangle {
    id: group
    property color colour: Theme.orange
    property string sign: ""
    default property alias buttons: row.data
    width: 448
    height: 104
    radius: 24
    color: Qt.lighter(colour, 1.55)
    border.color: colour
    border.width: 5

    Rectangle {
        id: badge
        x: 12
        anchors.verticalCenter: parent.verticalCenter
        width: 64
        height: 64
        radius: 18
        color: group.colour
        rotation: -6
        Text {
            anchors.centerIn: parent
            text: group.sign
            font.family: Theme.font
            font.pixelSize: 40
            color: Theme.white
        }
    }
    Row {
        id: row
        x: 88
        anchors.verticalCenter: parent.verticalCenter
        spacing: 10
    }
}
