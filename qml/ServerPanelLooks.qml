import QtQuick
import Vidora

// The looks the server screens share: a card with the heading, the instructions, the progress
// line and a row of OK and Cancel, centred whichever of them is shown.
Item {
    id: looks
    property color accent: Theme.orange
    property string headText
    property string infoText
    property string progressText
    property bool showsOK: true
    property bool showsCancel: true
    property alias okButton: okButton
    property alias cancelButton: cancelButton
    // Room for a screen's own parts between the instructions and the progress line.
    property int infoHeight: 250
    anchors.fill: parent

    Rectangle {
        id: card
        property bool tapTarget: true
        x: 152; y: 36; width: 720; height: 504
        radius: Theme.radiusCard
        color: Theme.cream
        border.color: looks.accent; border.width: Theme.borderCard
    }
    Text {
        id: head
        text: looks.headText
        x: card.x + 40; y: card.y + 20; width: card.width - 80; height: 50
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        font.family: Theme.font; font.pixelSize: Theme.textBig; font.bold: true
        color: Theme.ink
    }
    Text {
        id: info
        text: looks.infoText
        x: card.x + 40; y: card.y + 80; width: card.width - 80; height: looks.infoHeight
        verticalAlignment: Text.AlignVCenter
        font.family: Theme.font; font.pixelSize: Theme.textSmall - 2
        color: Theme.ink
        wrapMode: Text.WordWrap
        fontSizeMode: Text.VerticalFit; minimumPixelSize: 11
    }
    Rectangle {
        x: card.x + 40; y: card.y + 340; width: card.width - 80; height: 58
        radius: Theme.radius
        color: Theme.white
        border.color: looks.accent; border.width: Theme.border
        visible: progress.text !== ""
        Text {
            id: progress
            text: looks.progressText
            anchors.fill: parent
            anchors.margins: 8
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            font.family: Theme.font; font.pixelSize: Theme.textNormal - 4; font.bold: true
            color: Theme.ink
            wrapMode: Text.WordWrap
            fontSizeMode: Text.Fit; minimumPixelSize: 12
        }
    }
    Row {
        x: card.x + (card.width - width) / 2; y: card.y + 414
        spacing: 40
        KidButton {
            id: okButton
            visible: looks.showsOK
            width: 200; height: 64
            colour: Theme.colourOk
            fontSize: Theme.textSign
            label.text: "✓"
        }
        KidButton {
            id: cancelButton
            visible: looks.showsCancel
            width: 200; height: 64
            colour: Theme.colourCancel
            fontSize: Theme.textSign
            label.text: "✕"
        }
    }
}
