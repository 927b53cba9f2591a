import QtQuick
import Vidora

// The preview button: a green play sign, and a stop sign while the preview runs ("active"). Its
// look is the picker's; it says when a finger comes down on it and when it leaves it over it.
Item {
    id: button
    property string look: "inactive"
    signal pressed()
    signal tapped()
    width: 96
    height: 96
    state: button.look

    TapHandler {
        id: tap
        gesturePolicy: TapHandler.ReleaseWithinBounds
        onPressedChanged: {
            if (tap.pressed)
                button.pressed();
        }
        onTapped: button.tapped()
    }

    Rectangle {
        anchors.fill: face
        anchors.topMargin: 6
        anchors.bottomMargin: -6
        radius: face.radius
        color: Qt.darker(Theme.green, 1.75)
    }
    Rectangle {
        id: face
        width: parent.width
        height: parent.height
        radius: height / 2
        color: Theme.green
        border.color: Theme.white
        border.width: 5
        Text {
            id: sign
            anchors.centerIn: parent
            anchors.horizontalCenterOffset: 4
            text: "▶"
            font.family: Theme.font
            font.pixelSize: 46
            color: Theme.white
        }
    }
    states: [
        State { name: "inactive" },
        State { name: "down"; PropertyChanges { target: face; y: 5; color: Qt.darker(Theme.green, 1.2) } },
        State {
            name: "active"
            PropertyChanges { target: face; color: Theme.pink }
            PropertyChanges { target: sign; text: "■"; anchors.horizontalCenterOffset: 0 }
        }
    ]
}
