import QtQuick
import Vidora

// A big rounded touch button with a title, the look of KidButton, for views that take their
// input with Qt Quick's handlers. Its look ("inactive", "down", "active") is its view-model's: the
// button says when a finger comes down on it and when the finger leaves it over the button.
Item {
    id: button
    property color colour: Theme.orange
    property int fontSize: Theme.textNormal - 2
    property alias label: label
    property string title
    property string look: "inactive"
    signal pressed()
    signal tapped()
    width: 240
    height: 72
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
        id: shadow
        anchors.fill: face
        anchors.topMargin: 6
        anchors.bottomMargin: -6
        radius: face.radius
        color: Qt.darker(button.colour, 1.5)
    }
    Rectangle {
        id: face
        width: parent.width
        height: parent.height
        radius: Math.min(height / 2, 28)
        color: button.colour
        border.color: Theme.white
        border.width: Theme.border
        Text {
            id: label
            text: button.title
            anchors.fill: parent
            anchors.margins: 10
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            font.family: Theme.font
            font.pixelSize: button.fontSize
            font.bold: true
            color: "white"
            wrapMode: Text.WordWrap
            fontSizeMode: Text.Fit
            minimumPixelSize: 12
        }
    }
    states: [
        State { name: "inactive" },
        State { name: "down"; PropertyChanges { target: face; y: 5; color: Qt.darker(button.colour, 1.1) } },
        State { name: "active"; PropertyChanges { target: face; color: Qt.darker(button.colour, 1.2) } }
    ]
}
