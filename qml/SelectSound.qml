import QtQuick
import Vidora

// The background track picker: "no sound" or one of the tracks, grouped by mood on bright cards,
// with the preview button, Cancel and OK.
MovraSelectSound {
    id: picker
    tHeader: header
    btnNone: noneButton
    btnAction1: action1
    btnAction2: action2
    btnAction3: action3
    btnLove1: love1
    btnLove2: love2
    btnLove3: love3
    btnScary1: scary1
    btnScary2: scary2
    btnScary3: scary3
    btnDrama1: drama1
    btnDrama2: drama2
    btnDrama3: drama3
    btnComedy1: comedy1
    btnComedy2: comedy2
    btnComedy3: comedy3
    btnAtmosphere1: atmosphere1
    btnAtmosphere2: atmosphere2
    btnAtmosphere3: atmosphere3
    btnAtmosphere4: atmosphere4
    btnAtmosphere5: atmosphere5
    btnPlay: playButton
    btnOK: okButton
    btnCancel: cancelButton

    // Takes the taps that miss a button; a sibling of the buttons, so that they still get theirs.
    Rectangle {
        property bool tapTarget: true
        anchors.fill: panel
        radius: 34
        color: "#FFF6D8"
        border.color: "#FFC93C"
        border.width: 8
    }
    Item {
        id: panel
        x: 32; y: 10
        width: 960; height: 556

        Text {
            x: 200; y: 14
            text: "♪"
            font.family: "DejaVu Sans"; font.pixelSize: 44
            color: "#F25F8E"
            rotation: -12
        }
        Text {
            id: header
            anchors.horizontalCenter: parent.horizontalCenter
            y: 12
            height: 58
            verticalAlignment: Text.AlignVCenter
            font.family: "DejaVu Sans"; font.pixelSize: 44; font.bold: true
            color: "#2B2D42"
        }
        Text {
            x: 716; y: 14
            text: "♫"
            font.family: "DejaVu Sans"; font.pixelSize: 44
            color: "#3A86FF"
            rotation: 12
        }

        Grid {
            x: 24; y: 80
            columns: 2
            columnSpacing: 16
            rowSpacing: 12

            SelectSoundGroup {
                colour: "#FF5A36"; sign: "⚡"
                SelectSoundTrackButton { id: action1; colour: "#FF5A36" }
                SelectSoundTrackButton { id: action2; colour: "#FF5A36" }
                SelectSoundTrackButton { id: action3; colour: "#FF5A36" }
            }
            SelectSoundGroup {
                colour: "#F25F8E"; sign: "♥"
                SelectSoundTrackButton { id: love1; colour: "#F25F8E" }
                SelectSoundTrackButton { id: love2; colour: "#F25F8E" }
                SelectSoundTrackButton { id: love3; colour: "#F25F8E" }
            }
            SelectSoundGroup {
                colour: "#7B5EA7"; sign: "☠"
                SelectSoundTrackButton { id: scary1; colour: "#7B5EA7" }
                SelectSoundTrackButton { id: scary2; colour: "#7B5EA7" }
                SelectSoundTrackButton { id: scary3; colour: "#7B5EA7" }
            }
            SelectSoundGroup {
                colour: "#3A86FF"; sign: "★"
                SelectSoundTrackButton { id: drama1; colour: "#3A86FF" }
                SelectSoundTrackButton { id: drama2; colour: "#3A86FF" }
                SelectSoundTrackButton { id: drama3; colour: "#3A86FF" }
            }
            SelectSoundGroup {
                colour: "#F59E0B"; sign: "☺"
                SelectSoundTrackButton { id: comedy1; colour: "#F59E0B" }
                SelectSoundTrackButton { id: comedy2; colour: "#F59E0B" }
                SelectSoundTrackButton { id: comedy3; colour: "#F59E0B" }
            }
            SelectSoundGroup {
                colour: "#14B8A6"; sign: "☁"
                SelectSoundTrackButton { id: atmosphere1; colour: "#14B8A6" }
                SelectSoundTrackButton { id: atmosphere2; colour: "#14B8A6" }
                SelectSoundTrackButton { id: atmosphere3; colour: "#14B8A6" }
                SelectSoundTrackButton { id: atmosphere4; colour: "#14B8A6" }
                SelectSoundTrackButton { id: atmosphere5; colour: "#14B8A6" }
            }
        }

        SelectSoundTrackButton {
            id: noneButton
            x: 24; y: 448
            width: 250; height: 80
            colour: "#8D99AE"
            fontSize: 28
        }
        SelectSoundPlayButton {
            id: playButton
            x: (panel.width - width) / 2; y: 440
        }
        KidButton {
            id: cancelButton
            x: 632; y: 448
            width: 140; height: 80
            colour: "#7B5EA7"
            fontSize: 38
            label.text: "✕"
        }
        KidButton {
            id: okButton
            x: 796; y: 448
            width: 140; height: 80
            colour: "#35B36B"
            fontSize: 38
            label.text: "✓"
        }
    }
}
