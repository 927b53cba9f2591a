pragma ComponentBehavior: Bound
import QtQuick
import Vidora

// VIDORA's logo animation: a film strip rolls in, the letters hop into place one by one and a
// little clay figure waves. 150 display frames, two and a half seconds.
Clip {
    id: logo
    anchors.fill: parent
    totalFrames: 150
    loops: false
    readonly property real f: currentFrame
    readonly property var letters: ["V", "I", "D", "O", "R", "A"]

    // Over everything while it shows: the views beneath that take their taps with Qt Quick's
    // handlers get none (the dispatcher's screens have the logo as their tap target).
    MouseArea {
        anchors.fill: parent
    }

    function ease(t) { return t <= 0 ? 0 : t >= 1 ? 1 : 1 - Math.pow(1 - t, 3) }
    function bounce(t) {
        if (t <= 0) return 0
        if (t >= 1) return 1
        return 1 - Math.abs(Math.cos(t * Math.PI * 1.5)) * (1 - t)
    }

    Rectangle {
        anchors.fill: parent
        gradient: Gradient {
            GradientStop { position: 0.0; color: Theme.sky }
            GradientStop { position: 1.0; color: Theme.cream }
        }
    }

    // The film strip.
    Rectangle {
        id: strip
        width: 1100
        height: 120
        y: 360
        x: -1100 + 1100 * logo.ease(logo.f / 40) - 40
        color: Theme.ink
        Row {
            x: 10; y: 10; spacing: 18
            Repeater {
                model: 40
                Rectangle { width: 14; height: 14; radius: 3; color: Theme.cream }
            }
        }
        Row {
            x: 10; y: 96; spacing: 18
            Repeater {
                model: 40
                Rectangle { width: 14; height: 14; radius: 3; color: Theme.cream }
            }
        }
        Row {
            x: 30; y: 32; spacing: 22
            Repeater {
                model: 9
                Rectangle {
                    required property int index
                    width: 100; height: 56; radius: 6
                    color: Theme.rainbow[index % Theme.rainbow.length]
                    opacity: 0.85
                }
            }
        }
    }

    // The letters.
    Row {
        id: word
        anchors.horizontalCenter: parent.horizontalCenter
        y: 120
        spacing: 6
        Repeater {
            model: 6
            Item {
                required property int index
                readonly property real t: (logo.f - 20 - index * 10) / 30
                width: 118
                height: 160
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    y: -260 * (1 - logo.bounce(parent.t))
                    opacity: parent.t > 0 ? 1 : 0
                    text: logo.letters[parent.index]
                    font.family: Theme.font
                    font.pixelSize: 150
                    font.bold: true
                    color: Theme.rainbow[parent.index]
                    style: Text.Outline
                    styleColor: Theme.white
                    rotation: (parent.index % 2 ? 6 : -6) * (1 - logo.ease(parent.t))
                }
            }
        }
    }

    Text {
        anchors.horizontalCenter: parent.horizontalCenter
        y: 292
        text: "animation"
        font.family: Theme.font
        font.pixelSize: Theme.textHuge
        font.bold: true
        color: Theme.ink
        opacity: logo.ease((logo.f - 95) / 25)
    }

    // The clay figure hops along the strip and waves.
    Item {
        id: figure
        x: 80 + 780 * logo.ease((logo.f - 30) / 100)
        y: 270 - Math.abs(Math.sin(logo.f / 9)) * 40 * (logo.f < 130 ? 1 : 0)
        width: 80
        height: 100
        opacity: logo.f > 30 ? 1 : 0
        Rectangle { x: 12; y: 34; width: 56; height: 60; radius: 26; color: Theme.green; border.color: Qt.darker(Theme.green, 1.5); border.width: 3 }
        Rectangle { x: 18; y: 0; width: 44; height: 44; radius: 22; color: Theme.yellow; border.color: Qt.darker(Theme.yellow, 1.3); border.width: 3 }
        Rectangle { x: 28; y: 14; width: 7; height: 9; radius: 3; color: Theme.ink }
        Rectangle { x: 45; y: 14; width: 7; height: 9; radius: 3; color: Theme.ink }
        Rectangle { x: 30; y: 28; width: 20; height: 5; radius: 2; color: Theme.pink }
        Rectangle {
            x: 62; y: 40; width: 28; height: 10; radius: 5; color: Theme.green
            transformOrigin: Item.Left
            rotation: -30 + Math.sin(logo.f / 5) * 30
        }
    }
}
