pragma ComponentBehavior: Bound
import QtQuick
import Vidora

// The background track picker: "no sound" or one of the tracks, grouped by mood on bright cards,
// with the preview button, Cancel and OK.
Item {
    id: pickerView
    required property SoundPicker picker
    objectName: "soundPickerView"
    visible: pickerView.picker.shown

    // The look of the button of a choice: the shown one "active", one pressed since "down".
    function choiceLook(id: int): string {
        if (pickerView.picker.shownChoice === id)
            return "active";
        const held = pickerView.picker.heldChoices;
        for (let i = 0; i < held.length; ++i) {
            if (held[i] === id)
                return "down";
        }
        return "inactive";
    }

    // The colour and picture sign of each mood.
    readonly property var moodLooks: ({
        "action": { colour: Theme.red, sign: "⚡" },
        "love": { colour: Theme.pink, sign: "♥" },
        "scary": { colour: Theme.purple, sign: "☠" },
        "drama": { colour: Theme.blueBright, sign: "★" },
        "comedy": { colour: Theme.amber, sign: "☺" },
        "atmosphere": { colour: Theme.teal, sign: "☁" }
    })

    // Takes the taps that miss a button; a sibling of the buttons, so that they still get theirs.
    Rectangle {
        property bool tapTarget: true
        anchors.fill: panel
        radius: 34
        color: Theme.cream
        border.color: Theme.yellow
        border.width: 8
    }
    Item {
        id: panel
        x: 32; y: 10
        width: 960; height: 556

        Text {
            x: 200; y: 14
            text: "♪"
            font.family: Theme.font; font.pixelSize: Theme.textHuge
            color: Theme.pink
            rotation: -12
        }
        Text {
            id: header
            text: pickerView.picker.headerText
            anchors.horizontalCenter: parent.horizontalCenter
            y: 12
            height: 58
            verticalAlignment: Text.AlignVCenter
            font.family: Theme.font; font.pixelSize: Theme.textHuge; font.bold: true
            color: Theme.ink
        }
        Text {
            x: 716; y: 14
            text: "♫"
            font.family: Theme.font; font.pixelSize: Theme.textHuge
            color: Theme.blueBright
            rotation: 12
        }

        Grid {
            x: 24; y: 80
            columns: 2
            columnSpacing: 16
            rowSpacing: 12

            // One card per mood of the catalogue, one button per track of the mood's choices.
            Repeater {
                model: pickerView.picker.trackGroups
                SelectSoundGroup {
                    id: group
                    required property var modelData
                    colour: pickerView.moodLooks[modelData.group].colour
                    sign: pickerView.moodLooks[modelData.group].sign
                    Repeater {
                        model: pickerView.picker.choices(group.modelData.group)
                        SelectSoundTrackButton {
                            required property int trackId
                            required property string choiceTitle
                            objectName: "soundChoice" + trackId
                            colour: group.colour
                            title: choiceTitle
                            look: pickerView.choiceLook(trackId)
                            onPressed: pickerView.picker.pressChoice(trackId)
                            onTapped: pickerView.picker.select(trackId)
                        }
                    }
                }
            }
        }

        SelectSoundTrackButton {
            objectName: "soundChoice0"
            x: 24; y: 448
            width: 250; height: 80
            colour: Theme.grey
            fontSize: 28
            title: pickerView.picker.noneTitle
            look: pickerView.choiceLook(0)
            onPressed: pickerView.picker.pressChoice(0)
            onTapped: pickerView.picker.select(0)
        }
        SelectSoundPlayButton {
            objectName: "soundPlay"
            visible: pickerView.picker.showsPlay
            x: (panel.width - width) / 2; y: 440
            look: pickerView.picker.playLook
            onPressed: pickerView.picker.pressPlay()
            onTapped: pickerView.picker.play()
        }
        TapButton {
            objectName: "soundCancel"
            x: 632; y: 448
            width: 140; height: 80
            colour: Theme.purple
            fontSize: 38
            label.text: "✕"
            look: pickerView.picker.cancelLook
            onPressed: pickerView.picker.pressCancel()
            onTapped: pickerView.picker.cancel()
        }
        TapButton {
            objectName: "soundOk"
            x: 796; y: 448
            width: 140; height: 80
            colour: Theme.green
            fontSize: 38
            label.text: "✓"
            look: pickerView.picker.okLook
            onPressed: pickerView.picker.pressOk()
            onTapped: pickerView.picker.ok()
        }
    }
}
