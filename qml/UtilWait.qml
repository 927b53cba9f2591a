import QtQuick
import Vidora

// The wait overlay: a spinner and "Vent venligst...".
MovraUtilWait {
    anchors.fill: parent
    tText: waitText
    mcTimer: spinner

    Rectangle {
        width: 300; height: 170; radius: 28
        anchors.centerIn: parent
        color: "#FFF6D8"
        border.color: "#2E86DE"; border.width: 6
        Spinner {
            id: spinner
            anchors.horizontalCenter: parent.horizontalCenter
            y: 24
        }
        Text {
            id: waitText
            anchors.horizontalCenter: parent.horizontalCenter
            y: 108
            font.family: "DejaVu Sans"; font.pixelSize: 24; font.bold: true
            color: "#2B2D42"
        }
    }
}
