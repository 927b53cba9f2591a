import QtQuick
import Vidora

// The delete confirmation: the question and two big buttons, cancel and OK.
MovraTimelineConfirm {
    id: confirm
    width: 340
    height: 180
    btnOK: okButton
    btnCancel: cancelButton

    Rectangle {
        property bool tapTarget: true
        anchors.fill: parent
        radius: Theme.radiusCard
        color: Theme.cream
        border.color: Theme.colourDelete
        border.width: Theme.borderCard
    }
    Text {
        id: question
        text: confirm.question
        x: 20; y: 22
        width: parent.width - 40
        height: 60
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        wrapMode: Text.WordWrap
        font.family: Theme.font
        font.pixelSize: Theme.textNormal
        font.bold: true
        color: Theme.ink
    }
    Row {
        anchors.horizontalCenter: parent.horizontalCenter
        y: 96
        spacing: 24
        KidButton {
            id: cancelButton
            width: 130; height: Theme.touchMin
            colour: Theme.colourCancel
            fontSize: Theme.textSign
            label.text: "✕"
        }
        KidButton {
            id: okButton
            width: 130; height: Theme.touchMin
            colour: Theme.colourOk
            fontSize: Theme.textSign
            label.text: "✓"
        }
    }
}
