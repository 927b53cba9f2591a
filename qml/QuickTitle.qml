import QtQuick
import Vidora

// The title dialog: a sunny card with the heading, one big white field to type the film's
// title in, and Cancel and OK.
MovraQuickTitle {
    id: quickTitle
    anchors.fill: parent
    btnOK: okButton
    btnCancel: cancelButton
    onOpened: {
        field.forceActiveFocus();
        field.cursorPosition = field.length;
    }
    onEditingChanged: if (!editing) field.focus = false

    Rectangle {
        id: card
        width: 640
        height: 318
        anchors.horizontalCenter: parent.horizontalCenter
        y: 60
        radius: Theme.radiusCard
        color: Theme.cream
        border.color: Theme.blue
        border.width: Theme.borderCard

        // A pencil badge on the card's edge.
        Rectangle {
            width: 72; height: 72; radius: 36
            anchors.horizontalCenter: parent.horizontalCenter
            y: -36
            color: Theme.yellow
            border.color: Theme.white; border.width: 5
            Text {
                anchors.centerIn: parent
                text: "✎"
                font.family: Theme.font; font.pixelSize: 40; font.bold: true
                color: Theme.ink
            }
        }
        Text {
            id: head
            text: quickTitle.headText
            anchors.horizontalCenter: parent.horizontalCenter
            y: 44
            font.family: Theme.font; font.pixelSize: Theme.textBig; font.bold: true
            color: Theme.ink
        }
        Rectangle {
            id: titleBox
            x: 36; y: 96
            width: parent.width - 72
            height: 88
            radius: Theme.radius
            color: Theme.white
            border.color: field.activeFocus ? Theme.orange : Theme.yellow
            border.width: Theme.border + 1
            TextInput {
                id: field
                text: quickTitle.startText
                validator: quickTitle.rule
                anchors.fill: parent
                anchors.leftMargin: 24
                anchors.rightMargin: 24
                verticalAlignment: TextInput.AlignVCenter
                font.family: Theme.font; font.pixelSize: 36; font.bold: true
                color: Theme.ink
                selectionColor: Theme.sky
                selectedTextColor: Theme.ink
                cursorVisible: activeFocus
                clip: true
                onTextChanged: quickTitle.typedText = text
                onAccepted: quickTitle.clickOK()
            }
        }
        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            y: 214
            spacing: 40
            KidButton {
                id: cancelButton
                width: 210; height: 72
                colour: Theme.colourCancel
                fontSize: 38
                label.text: "✕"
            }
            KidButton {
                id: okButton
                width: 210; height: 72
                colour: Theme.colourOk
                fontSize: 38
                label.text: "✓"
            }
        }
    }
}
