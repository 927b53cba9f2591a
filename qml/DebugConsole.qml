import QtQuick
import Vidora

// The hidden developers' console.
DebugExtended {
    id: console
    x: 24; y: 24
    width: 560; height: 300
    tDebug: debugText
    btnDrag: dragHandle
    btnClear: clearButton
    btnCopy: copyButton
    mcScroll: scrollBar
    mcDrag: knob
    mcUp: upArrow
    mcDown: downArrow

    Rectangle { anchors.fill: parent; radius: 8; color: Theme.tint(Theme.night, 0.9); border.color: Theme.green; border.width: 2 }
    Clip {
        id: dragHandle
        x: 0; y: 0; width: parent.width - 190; height: 28
        Rectangle { anchors.fill: parent; radius: 8; color: Theme.green }
        Text { x: 10; anchors.verticalCenter: parent.verticalCenter; text: "debug"; color: Theme.white; font.family: Theme.fontMono; font.pixelSize: Theme.textConsole; font.bold: true }
    }
    ButtonTouch {
        id: clearButton
        x: parent.width - 186; y: 2; width: 88; height: 24
        Rectangle { anchors.fill: parent; radius: 6; color: parent.status === "down" ? Theme.yellow : Theme.orange }
        Text { anchors.centerIn: parent; text: "clear"; color: Theme.white; font.family: Theme.fontMono; font.pixelSize: Theme.textConsole }
    }
    ButtonTouch {
        id: copyButton
        x: parent.width - 94; y: 2; width: 88; height: 24
        Rectangle { anchors.fill: parent; radius: 6; color: parent.status === "down" ? Theme.yellow : Theme.blue }
        Text { anchors.centerIn: parent; text: "copy"; color: Theme.white; font.family: Theme.fontMono; font.pixelSize: Theme.textConsole }
    }
    Text {
        id: statText
        text: console.statisticsText
        x: 10; y: 34; width: parent.width - 20; height: 52
        color: Theme.yellow; font.family: Theme.fontMono; font.pixelSize: Theme.textConsole
    }
    Flickable {
        id: debugText
        property real scrollPosition: console.scrollPosition
        readonly property real maxScrollPosition: Math.max(0, contentHeight - height)
        onScrollPositionChanged: contentY = scrollPosition
        x: 10; y: 90; width: parent.width - 44; height: parent.height - 100
        clip: true
        interactive: false
        contentHeight: body.paintedHeight
        Text {
            id: body
            text: console.consoleText
            width: debugText.width
            wrapMode: Text.WrapAnywhere
            color: Theme.cream; font.family: Theme.fontMono; font.pixelSize: Theme.textConsole
        }
    }
    Item {
        id: scrollBar
        x: parent.width - 30; y: 90; width: 22; height: 200
        Rectangle { x: 6; y: 22; width: 10; height: 154; radius: 5; color: Theme.tint(Theme.white, 0.27) }
        Clip {
            id: upArrow
            width: 22; height: 22
            Rectangle { anchors.fill: parent; radius: 4; color: Theme.green }
            Text { anchors.centerIn: parent; text: "▲"; color: Theme.white; font.pixelSize: Theme.textConsole }
        }
        Clip {
            id: knob
            x: 1; y: 0; width: 20; height: 72
            transform: Translate { y: 22 }
            Rectangle { anchors.fill: parent; radius: 6; color: Theme.yellow }
        }
        Clip {
            id: downArrow
            y: 178; width: 22; height: 22
            Rectangle { anchors.fill: parent; radius: 4; color: Theme.green }
            Text { anchors.centerIn: parent; text: "▼"; color: Theme.white; font.pixelSize: Theme.textConsole }
        }
    }
}
