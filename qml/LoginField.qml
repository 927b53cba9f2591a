import QtQuick
import Vidora

// One input of the login form: its label and a big one-line field. What is typed and whether the
// keyboard is in it go to its LoginInput; the input takes the keyboard when that asks.
Item {
    id: view
    required property LoginInput field
    property alias input: input
    property bool secret: false
    width: 640; height: 64

    Binding {
        target: view.field
        property: "typing"
        value: input.activeFocus
    }
    Connections {
        target: view.field
        function onKeyboardWanted(wanted: bool) {
            if (wanted)
                input.forceActiveFocus();
            else
                input.focus = false;
        }
    }

    Text {
        id: label
        text: view.field.labelText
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
            text: view.field.startText
            validator: view.field.rule
            anchors.fill: parent
            anchors.leftMargin: 20; anchors.rightMargin: 20
            verticalAlignment: TextInput.AlignVCenter
            font.family: Theme.font; font.pixelSize: Theme.textNormal + 4; font.bold: true
            color: Theme.ink
            selectionColor: Theme.sky
            clip: true
            activeFocusOnTab: true
            echoMode: view.secret ? TextInput.Password : TextInput.Normal
            inputMethodHints: Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
            onTextChanged: view.field.typedText = text
        }
    }
}
