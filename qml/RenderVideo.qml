import QtQuick
import Vidora

// The server rendering screen: its title and instructions on a card, and Cancel.
MovraRenderVideo {
    anchors.fill: parent
    tHead: head
    tText: info
    btnCancel: cancelButton

    Rectangle {
        id: card
        property bool tapTarget: true
        x: 152; y: 36; width: 720; height: 504
        radius: Theme.radiusCard
        color: Theme.cream
        border.color: Theme.orange; border.width: Theme.borderCard
    }
    Text {
        id: head
        x: card.x + 40; y: card.y + 20; width: card.width - 80; height: 50
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        font.family: Theme.font; font.pixelSize: Theme.textBig; font.bold: true
        color: Theme.ink
    }
    Text {
        id: info
        x: card.x + 40; y: card.y + 80; width: card.width - 80; height: 320
        verticalAlignment: Text.AlignVCenter
        font.family: Theme.font; font.pixelSize: Theme.textSmall - 2
        color: Theme.ink
        wrapMode: Text.WordWrap
        fontSizeMode: Text.VerticalFit; minimumPixelSize: 11
    }
    KidButton {
        id: cancelButton
        x: card.x + (card.width - 200) / 2; y: card.y + 414; width: 200; height: 64
        colour: Theme.purple
        fontSize: 34
        label.text: "✕"
    }
}
