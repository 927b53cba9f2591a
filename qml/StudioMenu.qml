import QtQuick
import Vidora

// The studio menu: a band of page buttons at the top, the big capture button in the middle and
// the film's tools with the frame-rate picker at the bottom, right above the timeline strip.
// The camera picture stays in sight between the bands.
MovraMenu {
    id: menu
    x: 0; y: menuY
    width: 1024; height: 466
    btnLogo: logoButton
    btnInspiration: inspirationButton
    btnProjects: projectsButton
    btnUndo: undoButton
    btnExpRenderMenu: exportButton
    btnRollOutMenu: captureButton
    btnOnion: onionButton
    btnPlay: playButton
    btnSndRecord: recordButton
    btnSelectSoundBG: soundButton
    mcQuickFPS: quickFps

    // A grip that peeks up from the bottom edge while the menu is rolled away: pull it up to get
    // the menu back. Only a picture: a touch on it is a touch on the screen like any other.
    Rectangle {
        x: (parent.width - width) / 2; y: -height
        width: 150; height: 36
        radius: 18
        // Rounded at the top only: the lower half hides behind the panel's edge.
        Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 18; color: parent.color }
        color: "#CC2B2D42"
        border.color: Theme.yellow; border.width: 3
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            y: 4
            text: "▲"
            font.family: Theme.font; font.pixelSize: 20
            color: Theme.yellow
        }
    }

    // The top band with the page buttons.
    Rectangle {
        x: 0; y: 0; width: parent.width; height: 100
        gradient: Gradient {
            GradientStop { position: 0.0; color: "#E62B2D42" }
            GradientStop { position: 1.0; color: "#B32B2D42" }
        }
    }
    ButtonTouch {
        id: logoButton
        visible: menu.showsTools
        x: 16; y: 12; width: 200; height: 76
        Rectangle {
            id: logoFace
            anchors.fill: parent
            radius: 26
            color: Theme.cream
            border.color: Theme.white; border.width: Theme.border
            Row {
                x: 14; y: 6; spacing: 1
                Repeater {
                    model: ["V", "I", "D", "O", "R", "A"]
                    Text {
                        required property string modelData
                        required property int index
                        text: modelData
                        font.family: Theme.font; font.pixelSize: 32; font.bold: true
                        color: Theme.rainbow[index]
                    }
                }
            }
            Text {
                id: homeLabel
                text: logoButton.title
                x: 14; y: 46; width: parent.width - 28; height: 22
                horizontalAlignment: Text.AlignHCenter
                font.family: Theme.font; font.pixelSize: 15; font.bold: true
                color: Theme.ink
            }
        }
        states: [
            State { name: "inactive" },
            State { name: "down"; PropertyChanges { target: logoFace; y: 4; color: Theme.sand } },
            State { name: "active"; PropertyChanges { target: logoFace; color: Theme.sand } }
        ]
    }
    // Takes the film's last change back; pressed again, the one before.
    KidButton {
        id: undoButton
        visible: menu.showsTools && menu.canUndo
        x: 226; y: 12; width: 136; height: 72
        colour: Theme.amber
        fontSize: Theme.textSmall
        label.anchors.leftMargin: 40
        label.anchors.rightMargin: 4
        Text {
            x: 6; y: 8; width: 36; height: 52
            text: "↶"
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            font.family: Theme.font; font.pixelSize: Theme.textBig; font.bold: true
            color: Theme.white
        }
    }
    KidButton {
        id: inspirationButton
        visible: menu.showsTools
        x: 370; y: 12; width: 230; height: 72
        colour: Theme.purple
    }
    KidButton {
        id: projectsButton
        visible: menu.showsTools
        x: 614; y: 12; width: 190; height: 72
        colour: Theme.blue
    }
    KidButton {
        id: exportButton
        visible: menu.showsTools
        x: 818; y: 12; width: 190; height: 72
        colour: Theme.green
    }

    // The capture button rolls the menu away, so that taps on the screen take pictures.
    ButtonTouch {
        id: captureButton
        x: 342; y: 168; width: 340; height: 116
        Rectangle {
            anchors.fill: captureFace
            anchors.topMargin: 8; anchors.bottomMargin: -8
            radius: captureFace.radius
            color: Qt.darker(Theme.orange, 1.5)
        }
        Rectangle {
            id: captureFace
            width: parent.width; height: parent.height
            radius: 58
            color: Theme.orange
            border.color: Theme.white; border.width: Theme.borderCard
            // A little camera.
            Item {
                x: 30; y: 30; width: 76; height: 56
                Rectangle { x: 14; y: 0; width: 24; height: 12; radius: 4; color: Theme.white }
                Rectangle { y: 8; width: 76; height: 48; radius: 12; color: Theme.white }
                Rectangle { x: 22; y: 13; width: 38; height: 38; radius: 19; color: Theme.orange }
                Rectangle { x: 30; y: 21; width: 22; height: 22; radius: 11; color: Theme.ink }
            }
            Text {
                id: captureLabel
                text: captureButton.title
                x: 118; y: 14; width: 200; height: 60
                verticalAlignment: Text.AlignVCenter
                font.family: Theme.font; font.pixelSize: 30; font.bold: true
                color: Theme.white
                fontSizeMode: Text.Fit; minimumPixelSize: 16
            }
            Text {
                x: 118; y: 70; width: 200
                horizontalAlignment: Text.AlignHCenter
                text: "▼"
                font.family: Theme.font; font.pixelSize: 24
                color: Theme.cream
            }
        }
        states: [
            State { name: "inactive" },
            State { name: "down"; PropertyChanges { target: captureFace; y: 6; color: Qt.darker(Theme.orange, 1.1) } },
            State { name: "active"; PropertyChanges { target: captureFace; color: Qt.darker(Theme.orange, 1.2) } }
        ]
    }

    // The bottom band with the film's tools.
    Rectangle {
        x: 0; y: 334; width: parent.width; height: 132
        gradient: Gradient {
            GradientStop { position: 0.0; color: "#B32B2D42" }
            GradientStop { position: 1.0; color: "#E62B2D42" }
        }
    }
    MenuButton {
        id: onionButton
        visible: menu.showsTools
        x: 16; y: 346
        colour: Theme.teal
        // Two frames over each other, the one behind see-through.
        Rectangle { x: 4; y: 4; width: 36; height: 28; radius: 6; color: "transparent"; border.color: Theme.white; border.width: 3; opacity: 0.55 }
        Rectangle { x: 16; y: 16; width: 36; height: 28; radius: 6; color: Theme.white; opacity: 0.95 }
    }
    MenuButton {
        id: playButton
        visible: menu.showsPlay
        x: 144; y: 346
        colour: Theme.green
        sign: "▶"
    }
    MenuButton {
        id: recordButton
        visible: menu.showsRecord
        x: 272; y: 346
        colour: Theme.pink
        // A microphone.
        Rectangle { x: 18; y: 2; width: 20; height: 32; radius: 10; color: Theme.white }
        Rectangle { x: 11; y: 18; width: 34; height: 24; radius: 12; color: "transparent"; border.color: Theme.white; border.width: 3 }
        Rectangle { x: 26; y: 40; width: 4; height: 8; color: Theme.white }
        Rectangle { x: 17; y: 46; width: 22; height: 4; radius: 2; color: Theme.white }
    }
    MenuButton {
        id: soundButton
        visible: menu.showsTools
        x: 400; y: 346
        colour: Theme.yellow
        sign: "♫"
        signColour: Theme.ink
        textColour: Theme.ink
    }
    QuickFPS {
        id: quickFps
        visible: menu.showsTools
        x: 596; y: 342
    }
}
