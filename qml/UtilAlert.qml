import QtQuick
import Vidora

// The alert: a friendly card with the message centred in its 91-pixel message area.
MovraUtilAlert {
    id: alert
    anchors.fill: parent
    btnOK: okButton
    btnCancel: cancelButton

    Rectangle {
        id: card
        width: 560
        height: 260
        anchors.centerIn: parent
        radius: Theme.radiusCard
        color: Theme.cream
        border.color: Theme.orange
        border.width: Theme.borderCard

        Rectangle {
            width: Theme.touchMin; height: Theme.touchMin; radius: height / 2
            anchors.horizontalCenter: parent.horizontalCenter
            y: -height / 2
            color: Theme.yellow
            border.color: Theme.white; border.width: Theme.border
            Text {
                anchors.centerIn: parent
                text: "!"
                font.family: Theme.font; font.pixelSize: 38; font.bold: true
                color: Theme.ink
            }
        }
        Item {
            id: messageArea
            x: 30; y: 52
            width: parent.width - 60
            height: alert.messageAreaHeight
            Text {
                id: message
                text: alert.message
                // Centred in the area, rounded half away from zero.
                y: Math.sign(messageArea.height - height) * Math.round(Math.abs(messageArea.height - height) / 2)
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                font.family: Theme.font
                font.pixelSize: Theme.textNormal
                font.bold: true
                color: Theme.ink
            }
        }
        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            y: 168
            spacing: 30
            KidButton {
                id: cancelButton
                visible: alert.showsCancel
                width: 200; height: Theme.touchMin
                colour: Theme.colourCancel
                fontSize: Theme.textSign
                label.text: "✕"
            }
            KidButton {
                id: okButton
                width: 200; height: Theme.touchMin
                colour: Theme.colourOk
                fontSize: Theme.textSign
                label.text: "✓"
            }
        }
    }
}
