import QtQuick
import Vidora

// The capture reminder: a bubble over the live picture that fades away.
MovraRemindCapture {
    anchors.fill: parent
    tText: reminderText

    Rectangle {
        anchors.horizontalCenter: parent.horizontalCenter
        y: 200
        width: reminderText.implicitWidth + 64; height: 72; radius: 36
        color: "#FFF6D8"
        border.color: "#FF9F1C"; border.width: 5
        Text {
            id: reminderText
            anchors.centerIn: parent
            font.family: "DejaVu Sans"; font.pixelSize: 28; font.bold: true
            color: "#2B2D42"
        }
    }
}
