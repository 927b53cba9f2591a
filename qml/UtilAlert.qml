import QtQuick
import Vidora

// The alert: a friendly card with the message centred in its 91-pixel message area; Enter acts
// as OK.
Item {
    id: alert
    required property AlertOverlay overlay
    objectName: "alertView"
    anchors.fill: parent
    visible: alert.overlay.shown

    Shortcut {
        sequences: ["Return", "Enter"]
        context: Qt.ApplicationShortcut
        enabled: alert.overlay.shown
        onActivated: alert.overlay.ok()
    }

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
            height: alert.overlay.messageAreaHeight
            Text {
                id: message
                text: alert.overlay.message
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
            TapButton {
                id: cancelButton
                objectName: "alertCancel"
                visible: alert.overlay.showsCancel
                width: 200; height: Theme.touchMin
                colour: Theme.colourCancel
                fontSize: Theme.textSign
                label.text: "✕"
                look: alert.overlay.cancelLook
                onPressed: alert.overlay.pressCancel()
                onTapped: alert.overlay.cancel()
            }
            TapButton {
                id: okButton
                objectName: "alertOk"
                width: 200; height: Theme.touchMin
                colour: Theme.colourOk
                fontSize: Theme.textSign
                label.text: "✓"
                look: alert.overlay.okLook
                onPressed: alert.overlay.pressOk()
                onTapped: alert.overlay.ok()
            }
        }
    }
}
