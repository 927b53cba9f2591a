import QtQuick
import Vidora

// One input of the login form: its label and a big one-line field.
MovraLoginField {
    id: field
    property alias input: input
    property bool secret: false
    width: 640; height: 64
    typing: input.activeFocus
    onKeyboardWanted: (wanted) => {
        if (wanted)
            input.forceActiveFocus();
        else
            input.focus = false;
    }

    Text {
        id: label
        text: field.labelText
        width: 150; height: parent.height
        verticalAlignment: Text.AlignVCenter
        font.family: Theme.font; font.pixelSize: Theme.textNormal; font.bold: true
        color: Theme.ink
    }
    Rectangle {
        property bool tapTarget: true
        x: 160; width: parent.width - 160; height: parent.height
        radius: Theme.radius
        color: Theme.white
        border.color: input.activeFocus ? Theme.orange : Theme.grey
        border.width: Theme.border
        TextInput {
            id: input
            text: field.startText
            validator: field.rule
            anchors.fill: parent
            anchors.leftMargin: 20; anchors.rightMargin: 20
            verticalAlignment: TextInput.AlignVCenter
            font.family: Theme.font; font.pixelSize: Theme.textNormal + 4; font.bold: true
            color: Theme.ink
            selectionColor: Theme.sky
            clip: true
            activeFocusOnTab: true
            echoMode: field.secret ? TextInput.Password : TextInput.Normal
            inputMethodHints: Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
            onTextChanged: field.typedText = text
        }
    }
}
