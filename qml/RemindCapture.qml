import QtQuick
import Vidora

// The capture reminder: a bubble over the live picture that fades away.
MovraRemindCapture {
    id: reminder
    anchors.fill: parent

    Rectangle {
        anchors.horizontalCenter: parent.horizontalCenter
        y: 200
        width: reminderText.implicitWidth + 64; height: 72; radius: height / 2
        color: Theme.cream
        border.color: Theme.amber; border.width: Theme.borderCard
        Text {
            id: reminderText
            text: reminder.reminderText
            anchors.centerIn: parent
            font.family: Theme.font; font.pixelSize: Theme.textBig; font.bold: true
            color: Theme.ink
        }
    }
}
