pragma ComponentBehavior: Bound
import QtQuick
import Vidora

// The background track picker: "no sound" or one of the tracks, grouped by mood on bright cards,
// with the preview button, Cancel and OK.
MovraSelectSound {
    id: picker
    btnNone: noneButton
    btnPlay: playButton
    btnOK: okButton
    btnCancel: cancelButton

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
            text: picker.headerText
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
                model: picker.trackGroups
                SelectSoundGroup {
                    id: group
                    required property var modelData
                    colour: picker.moodLooks[modelData.group].colour
                    sign: picker.moodLooks[modelData.group].sign
                    Repeater {
                        model: picker.choices(group.modelData.group)
                        SelectSoundTrackButton {
                            id: trackButton
                            required property int trackId
                            required property string choiceTitle
                            colour: group.colour
                            identifier: trackId
                            title: choiceTitle
                            onClicked: picker.clickSelectID(trackId)
                            Connections {
                                target: picker
                                function onChoiceShown() {
                                    trackButton.setState(picker.shownChoice === trackButton.trackId ? "active" : "inactive")
                                }
                            }
                        }
                    }
                }
            }
        }

        SelectSoundTrackButton {
            id: noneButton
            x: 24; y: 448
            width: 250; height: 80
            colour: Theme.grey
            fontSize: 28
        }
        SelectSoundPlayButton {
            id: playButton
            visible: picker.showsPlay
            x: (panel.width - width) / 2; y: 440
        }
        KidButton {
            id: cancelButton
            x: 632; y: 448
            width: 140; height: 80
            colour: Theme.purple
            fontSize: 38
            label.text: "✕"
        }
        KidButton {
            id: okButton
            x: 796; y: 448
            width: 140; height: 80
            colour: Theme.green
            fontSize: 38
            label.text: "✓"
        }
    }
}
