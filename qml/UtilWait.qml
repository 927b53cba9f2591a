import QtQuick
import Vidora

// The wait overlay: a spinner and "Vent venligst...".
MovraUtilWait {
    id: waitOverlay
    anchors.fill: parent
    mcTimer: spinner

    Rectangle {
        width: 300; height: 170; radius: Theme.radiusCard
        anchors.centerIn: parent
        color: Theme.cream
        border.color: Theme.blue; border.width: Theme.borderCard
        Spinner {
            id: spinner
            anchors.horizontalCenter: parent.horizontalCenter
            y: 24
        }
        Text {
            id: waitText
            text: waitOverlay.waitText
            anchors.horizontalCenter: parent.horizontalCenter
            y: 108
            font.family: Theme.font; font.pixelSize: Theme.textNormal; font.bold: true
            color: Theme.ink
        }
    }
}
