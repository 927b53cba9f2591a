import QtQuick
import Vidora

// The wait overlay: a spinner and "Vent venligst...".
Item {
    id: waitOverlay
    required property WaitOverlay overlay
    objectName: "waitView"
    anchors.fill: parent
    visible: waitOverlay.overlay.shown

    // The spinner turns while the overlay is shown and keeps its frame when it goes.
    Connections {
        target: waitOverlay.overlay
        function onShownChanged() {
            if (waitOverlay.overlay.shown)
                spinner.play();
            else
                spinner.stop();
        }
    }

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
            text: waitOverlay.overlay.waitText
            anchors.horizontalCenter: parent.horizontalCenter
            y: 108
            font.family: Theme.font; font.pixelSize: Theme.textNormal; font.bold: true
            color: Theme.ink
        }
    }
}
