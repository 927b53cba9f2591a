import QtQuick
import Vidora

// The voice recorder's overlay: over the playing film, a red recording sign with the level
// meter, and the big countdown before the film starts.
MovraRecSound {
    id: recorder
    anchors.fill: parent

    // The meter: a pill at the top with a red dot, a microphone and the level bar on its track.
    Rectangle {
        id: meter
        visible: recorder.showsMeter
        anchors.horizontalCenter: parent.horizontalCenter
        y: 24
        width: 340; height: Theme.touchMin; radius: height / 2
        color: Theme.tint(Theme.night, 0.8)
        border.color: Theme.red; border.width: Theme.border

        Rectangle {
            id: dot
            x: 22; anchors.verticalCenter: parent.verticalCenter
            width: 24; height: 24; radius: 12
            color: Theme.red
        }
        // A microphone: its head, the holder around it and the stand.
        Item {
            id: micSign
            anchors.left: dot.right; anchors.leftMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            width: 28; height: 40
            Rectangle {
                x: 7; y: 0; width: 14; height: 24; radius: 7
                color: Theme.white
            }
            Rectangle {
                x: 2; y: 10; width: 24; height: 20; radius: 10
                color: "transparent"
                border.color: Theme.white; border.width: 3
            }
            Rectangle { x: 12.5; y: 30; width: 3; height: 6; color: Theme.white }
            Rectangle { x: 6; y: 36; width: 16; height: 3; radius: 1.5; color: Theme.white }
        }
        // The track of the bar, as wide as the bar at full level.
        Rectangle {
            id: meterTrack
            x: 110; anchors.verticalCenter: parent.verticalCenter
            width: 200; height: 5
            color: Theme.tint(Theme.white, 0.25)
            Rectangle {
                id: meterBar
                x: 0; y: 0
                width: recorder.meterWidth; height: 5
                color: width > 150 ? Theme.yellow : Theme.green
            }
        }
    }

    // The countdown: one big number in a circle in the middle of the first frame.
    Text {
        id: countDown
        text: recorder.countDownText
        anchors.centerIn: parent
        visible: recorder.showsCountDown
        font.family: Theme.font; font.pixelSize: 160; font.bold: true
        color: Theme.white
        style: Text.Outline; styleColor: Theme.red
        Rectangle {
            anchors.centerIn: parent
            z: -1
            width: 240; height: 240; radius: 120
            color: Theme.tint(Theme.night, 0.55)
            border.color: Theme.yellow; border.width: Theme.borderCard
        }
    }
}
