import QtQuick
import Vidora

// One tutorial film in the list: its thumbnail with its title underneath, on a white card.
ButtonTouch {
    id: filmButton
    // The address of the film's thumbnail; none until it arrived.
    property string picture
    width: 216
    height: 122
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
        x: 28; y: 5
        width: 160; height: 90
        radius: 6
        color: Theme.ink
        Text {
            anchors.centerIn: parent
            text: "▶"
            font.pixelSize: 30
            color: Theme.inkLight
        }
        Image {
            id: thumbnailImage
            anchors.fill: parent
            source: filmButton.picture
            smooth: true
            cache: false
        }
    }
    Text {
        id: title
        text: filmButton.title
        x: 6; y: 96
        width: parent.width - 12
        height: 24
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        font.family: Theme.font; font.pixelSize: 15; font.bold: true
        color: Theme.ink
    }
    states: [
        State { name: "inactive" },
        State { name: "down"; PropertyChanges { target: card; color: Theme.sand; border.color: Theme.purple } },
        State { name: "active"; PropertyChanges { target: card; color: Theme.yellow; border.color: Theme.purple } }
    ]
}
