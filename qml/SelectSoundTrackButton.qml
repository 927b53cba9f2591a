import QtQuick
import Vidora

// One choice of the background track picker: a big round button in its group's colour. The
// chosen one ("active") turns white with a sunny ring around it. Its look is the picker's; it says
// when a finger comes down on it and when the finger leaves it over the button.
Item {
    id: button
    property color colour: Theme.orange
    property int fontSize: 30
    property string title
    property string look: "inactive"
    signal pressed()
    signal tapped()
    width: 60
    height: 60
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
        id: ring
        anchors.centerIn: face
        width: face.width + 14
        height: face.height + 14
        radius: height / 2
        color: Theme.ink
        visible: false
    }
    Rectangle {
        id: shadow
        anchors.fill: face
        anchors.topMargin: 5
        anchors.bottomMargin: -5
        radius: face.radius
        color: Qt.darker(button.colour, 1.6)
    }
    Rectangle {
        id: face
        width: parent.width
        height: parent.height
        radius: height / 2
        color: button.colour
        border.color: Theme.white
        border.width: 4
        Text {
            id: label
            text: button.title
            anchors.fill: parent
            anchors.margins: 8
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            font.family: Theme.font
            font.pixelSize: button.fontSize
            font.bold: true
            color: Theme.white
            fontSizeMode: Text.Fit
            minimumPixelSize: 12
        }
    }
    states: [
        State { name: "inactive" },
        State { name: "down"; PropertyChanges { target: face; y: 4; color: Qt.darker(button.colour, 1.15) } },
        State {
            name: "active"
            PropertyChanges { target: ring; visible: true }
            PropertyChanges { target: button; scale: 1.1 }
            PropertyChanges { target: face; color: Theme.white; border.color: button.colour }
            PropertyChanges { target: label; color: button.colour }
        }
    ]
}
