import QtQuick
import Vidora

// The hidden developers' console.
DebugExtended {
    id: console
    x: 24; y: 24
    width: 560; height: 300
    tDebug: debugText
    tStat: statText
    btnDrag: dragHandle
    btnClear: clearButton
    btnCopy: copyButton
    mcScroll: scrollBar
    mcDrag: knob
    mcUp: upArrow
    mcDown: downArrow

    Rectangle { anchors.fill: parent; radius: 8; color: "#E61B1B2F"; border.color: "#35B36B"; border.width: 2 }
    Clip {
        id: dragHandle
        x: 0; y: 0; width: parent.width - 190; height: 28
        Rectangle { anchors.fill: parent; radius: 8; color: "#35B36B" }
        Text { x: 10; anchors.verticalCenter: parent.verticalCenter; text: "debug"; color: "white"; font.family: "DejaVu Sans Mono"; font.pixelSize: 14; font.bold: true }
    }
    ButtonTouch {
        id: clearButton
        x: parent.width - 186; y: 2; width: 88; height: 24
        Rectangle { anchors.fill: parent; radius: 6; color: parent.status === "down" ? "#FFC93C" : "#FF7A3D" }
        Text { anchors.centerIn: parent; text: "clear"; color: "white"; font.family: "DejaVu Sans Mono"; font.pixelSize: 13 }
    }
    ButtonTouch {
        id: copyButton
        x: parent.width - 94; y: 2; width: 88; height: 24
        Rectangle { anchors.fill: parent; radius: 6; color: parent.status === "down" ? "#FFC93C" : "#2E86DE" }
        Text { anchors.centerIn: parent; text: "copy"; color: "white"; font.family: "DejaVu Sans Mono"; font.pixelSize: 13 }
    }
    Text {
        id: statText
        x: 10; y: 34; width: parent.width - 20; height: 52
        color: "#FFC93C"; font.family: "DejaVu Sans Mono"; font.pixelSize: 13
    }
    Flickable {
        id: debugText
        property alias text: body.text
        property real scrollPosition: 0
        readonly property real maxScrollPosition: Math.max(0, contentHeight - height)
        onScrollPositionChanged: contentY = scrollPosition
        x: 10; y: 90; width: parent.width - 44; height: parent.height - 100
        clip: true
        interactive: false
        contentHeight: body.paintedHeight
        Text {
            id: body
            width: debugText.width
            wrapMode: Text.WrapAnywhere
            color: "#E8FFE8"; font.family: "DejaVu Sans Mono"; font.pixelSize: 13
        }
    }
    Item {
        id: scrollBar
        x: parent.width - 30; y: 90; width: 22; height: 200
        Rectangle { x: 6; y: 22; width: 10; height: 154; radius: 5; color: "#44FFFFFF" }
        Clip {
            id: upArrow
            width: 22; height: 22
            Rectangle { anchors.fill: parent; radius: 4; color: "#35B36B" }
            Text { anchors.centerIn: parent; text: "▲"; color: "white"; font.pixelSize: 12 }
        }
        Clip {
            id: knob
            x: 1; y: 0; width: 20; height: 72
            transform: Translate { y: 22 }
            Rectangle { anchors.fill: parent; radius: 6; color: "#FFC93C" }
        }
        Clip {
            id: downArrow
            y: 178; width: 22; height: 22
            Rectangle { anchors.fill: parent; radius: 4; color: "#35B36B" }
            Text { anchors.centerIn: parent; text: "▼"; color: "white"; font.pixelSize: 12 }
        }
    }
}
