import QtQuick
import Vidora

// One film in the film list: its first frame, its title and its number of frames on a white
// card; the selected film ("active") glows yellow.
ButtonTouch {
    id: row
    // The line about its frames, and the address of its first frame (none until it arrived).
    property string info
    property string picture
    width: 500
    height: 100
    mcIMG: thumbnailImage

    Rectangle {
        id: card
        anchors.fill: parent
        radius: Theme.radius
        color: Theme.white
        border.color: Theme.sand
        border.width: Theme.border
    }
    // The first frame in a small film frame; a placeholder until the thumbnail arrives.
    Rectangle {
        x: 8; y: 3
        width: 168; height: 94
        radius: 8
        color: Theme.ink
        Rectangle {
            anchors.centerIn: parent
            width: 50; height: 36; radius: 6
            color: "transparent"
            border.color: Theme.inkLight; border.width: 4
        }
        Image {
            id: thumbnailImage
            x: 4; y: 2
            width: 160; height: 90
            source: row.picture
            smooth: true
            cache: false
        }
    }
    Text {
        id: title
        text: row.title
        x: 192; y: 14
        width: parent.width - 206
        elide: Text.ElideRight
        font.family: Theme.font; font.pixelSize: Theme.textBig - 2; font.bold: true
        color: Theme.ink
    }
    Text {
        id: infoText
        text: row.info
        x: 192; y: 58
        font.family: Theme.font; font.pixelSize: Theme.textSmall
        color: Theme.inkLight
    }
    states: [
        State { name: "inactive" },
        State { name: "down"; PropertyChanges { target: card; color: Theme.cream } },
        State {
            name: "active"
            PropertyChanges { target: card; color: Theme.yellow; border.color: Theme.orange }
        }
    ]
}
