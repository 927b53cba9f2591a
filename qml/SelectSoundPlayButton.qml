import QtQuick
import Vidora

// The preview button: a green play sign, and a stop sign while the preview runs ("active").
ButtonTouch {
    id: button
    width: 96
    height: 96

    Rectangle {
        anchors.fill: face
        anchors.topMargin: 6
        anchors.bottomMargin: -6
        radius: face.radius
        color: "#1E7A45"
    }
    Rectangle {
        id: face
        width: parent.width
        height: parent.height
        radius: height / 2
        color: "#35B36B"
        border.color: "white"
        border.width: 5
        Text {
            id: sign
            anchors.centerIn: parent
            anchors.horizontalCenterOffset: 4
            text: "▶"
            font.family: "DejaVu Sans"
            font.pixelSize: 46
            color: "white"
        }
    }
    states: [
        State { name: "inactive" },
        State { name: "down"; PropertyChanges { target: face; y: 5; color: "#2C9A5B" } },
        State {
            name: "active"
            PropertyChanges { target: face; color: "#F25F8E" }
            PropertyChanges { target: sign; text: "■"; anchors.horizontalCenterOffset: 0 }
        }
    ]
}
