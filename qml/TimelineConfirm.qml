import QtQuick
import Vidora

// The delete confirmation: the question and two big buttons, cancel and OK.
MovraTimelineConfirm {
    id: confirm
    width: 340
    height: 180
    tText: question
    btnOK: okButton
    btnCancel: cancelButton

    Rectangle {
        property bool tapTarget: true
        anchors.fill: parent
        radius: 26
        color: "#FFF6D8"
        border.color: "#F25F8E"
        border.width: 6
    }
    Text {
        id: question
        x: 20; y: 22
        width: parent.width - 40
        height: 60
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        wrapMode: Text.WordWrap
        font.family: "DejaVu Sans"
        font.pixelSize: 24
        font.bold: true
        color: "#2B2D42"
    }
    Row {
        anchors.horizontalCenter: parent.horizontalCenter
        y: 96
        spacing: 24
        KidButton {
            id: cancelButton
            width: 130; height: 64
            colour: "#7B5EA7"
            fontSize: 34
            label.text: "✕"
        }
        KidButton {
            id: okButton
            width: 130; height: 64
            colour: "#35B36B"
            fontSize: 34
            label.text: "✓"
        }
    }
}
