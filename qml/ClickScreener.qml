import QtQuick
import Vidora

// A full-screen surface that, while visible, catches every tap so nothing beneath reacts.
Clip {
    property alias shade: shade.opacity
    anchors.fill: parent
    tapTarget: true
    Rectangle {
        id: shade
        anchors.fill: parent
        color: Theme.night
        opacity: 0.35
    }
}
