import QtQuick
import Vidora

// A full-screen surface that, while visible, catches every tap so nothing beneath reacts: for the
// screens that take their taps through the dispatcher as a tap target, for the views that take
// them with Qt Quick's handlers by taking the press itself.
Clip {
    property alias shade: shade.opacity
    anchors.fill: parent
    tapTarget: true
    MouseArea {
        anchors.fill: parent
    }
    Rectangle {
        id: shade
        anchors.fill: parent
        color: Theme.night
        opacity: 0.35
    }
}
