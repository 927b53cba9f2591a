pragma ComponentBehavior: Bound
import QtQuick

// A page ground that leaves the native video surface's rectangle open (the surface is drawn
// beneath the display tree), drawn as up to four clipped pieces of the same content.
Item {
    id: backdrop
    // The open rectangle in this item's coordinates; empty for none.
    property rect hole: Qt.rect(0, 0, 0, 0)
    property Component content
    readonly property bool open: hole.width > 0 && hole.height > 0
    readonly property var pieces: open
        ? [Qt.rect(0, 0, width, hole.y),
           Qt.rect(0, hole.y + hole.height, width, height - hole.y - hole.height),
           Qt.rect(0, hole.y, hole.x, hole.height),
           Qt.rect(hole.x + hole.width, hole.y, width - hole.x - hole.width, hole.height)]
        : [Qt.rect(0, 0, width, height)]

    Repeater {
        model: backdrop.pieces
        Item {
            required property rect modelData
            x: modelData.x; y: modelData.y
            width: Math.max(0, modelData.width); height: Math.max(0, modelData.height)
            clip: backdrop.open
            Loader {
                x: -parent.x; y: -parent.y
                width: backdrop.width; height: backdrop.height
                sourceComponent: backdrop.content
            }
        }
    }
}
