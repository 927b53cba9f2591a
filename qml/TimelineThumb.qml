import QtQuick
import Vidora

// One frame of the strip: the 160 x 90 thumbnail in a white frame.
Picture {
    width: 160
    height: 90
    smooth: true
    Rectangle {
        anchors.fill: parent
        color: "transparent"
        border.color: Theme.white
        border.width: 3
    }
}
