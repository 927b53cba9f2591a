import QtQuick
import Vidora

// The alert: a friendly card with the message centred in its 91-pixel message area.
MovraUtilAlert {
    id: alert
    anchors.fill: parent
    tText: message
    btnOK: okButton
    btnCancel: cancelButton

    Rectangle {
        id: card
        width: 560
        height: 260
        anchors.centerIn: parent
        radius: 28
        color: "#FFF6D8"
        border.color: "#FF7A3D"
        border.width: 6

        Rectangle {
            width: 64; height: 64; radius: 32
            anchors.horizontalCenter: parent.horizontalCenter
            y: -32
            color: "#FFC93C"
            border.color: "white"; border.width: 5
            Text {
                anchors.centerIn: parent
                text: "!"
                font.family: "DejaVu Sans"; font.pixelSize: 38; font.bold: true
                color: "#2B2D42"
            }
        }
        Item {
            id: messageArea
            x: 30; y: 52
            width: parent.width - 60
            height: 91
            Text {
                id: message
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                font.family: "DejaVu Sans"
                font.pixelSize: 24
                font.bold: true
                color: "#2B2D42"
            }
        }
        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            y: 168
            spacing: 30
            KidButton {
                id: cancelButton
                width: 200; height: 64
                colour: "#7B5EA7"
                fontSize: 34
                label.text: "✕"
            }
            KidButton {
                id: okButton
                width: 200; height: 64
                colour: "#35B36B"
                fontSize: 34
                label.text: "✓"
            }
        }
    }
}
