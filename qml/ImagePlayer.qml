import QtQuick
import Vidora

// The frame player: the film's frames on the whole canvas, on black where a frame does not
// fill it (and for the tick of a frame that did not arrive).
MovraImagePlayer {
    width: 1024
    height: 576
    clip: true

    Rectangle { anchors.fill: parent; color: Theme.black }
}
