import QtQuick
import Vidora

// The load queue's indicator: "Loader:" with the number of pictures still waiting and a
// progress bar of the current one.
Item {
    id: loadView
    required property LoadQueue queue
    objectName: "loadQueueView"
    anchors.fill: parent
    visible: loadView.queue.shown

    // Each load starts the indicator's blink again from its first frame.
    Connections {
        target: loadView.queue
        function onLoadStarted() { blink.gotoAndPlay(1); }
    }

    Rectangle {
        x: 1024 - width - 16; y: 16
        width: 195; height: 62; radius: Theme.radius
        color: Theme.cream
        border.color: Theme.blue; border.width: Theme.border
        Text {
            id: loadingText
            text: loadView.queue.loadingText
            x: 20; y: 8
            font.family: Theme.font; font.pixelSize: Theme.textSmall + 2; font.bold: true
            color: Theme.ink
        }
        Clip {
            id: blink
            x: 160; y: 14; width: 16; height: 16
            totalFrames: 30
            Rectangle {
                anchors.fill: parent; radius: 8
                color: Theme.amber
                opacity: blink.currentFrame <= 15 ? 1 : 0.3
            }
        }
        Rectangle { x: 20; y: 42; width: 155; height: 5; radius: 2; color: Qt.darker(Theme.cream, 1.15) }
        Rectangle { id: loadBar; x: 20; y: 42; width: loadView.queue.barWidth; height: 5; radius: 2; color: Theme.blue }
    }
}
