import QtQuick
import Vidora

// One film on the start page: its first frame with its title underneath, on a white card.
ButtonTouch {
    id: tile
    // The address of the film's first frame; none until it arrived.
    property string picture
    width: 170
    height: 134
    mcIMG: thumbnailImage

    Rectangle {
        id: card
        anchors.fill: parent
        radius: 14
        color: Theme.white
        border.color: Theme.white
        border.width: 3
    }
    Rectangle {
        x: 5; y: 5
        width: 160; height: 90
        radius: 6
        color: Theme.ink
        Rectangle {
            anchors.centerIn: parent
            width: 46; height: 32; radius: 6
            color: "transparent"
            border.color: Theme.inkLight; border.width: 4
        }
        Image {
            id: thumbnailImage
            anchors.fill: parent
            source: tile.picture
            smooth: true
            cache: false
        }
    }
    Text {
        id: title
        text: tile.title
        x: 8; y: 98
        width: parent.width - 16
        height: 32
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        font.family: Theme.font; font.pixelSize: Theme.textSmall; font.bold: true
        color: Theme.ink
    }
    states: [
        State { name: "inactive" },
        State { name: "down"; PropertyChanges { target: card; color: Theme.sand; border.color: Theme.orange } },
        State { name: "active"; PropertyChanges { target: card; color: Theme.yellow; border.color: Theme.orange } }
    ]
}
