pragma ComponentBehavior: Bound
import QtQuick
import Vidora

// Twelve dots that chase each other round, one step every four display frames.
Clip {
    id: spinner
    width: 64
    height: 64
    totalFrames: 48
    loops: true
    readonly property int step: Math.floor((currentFrame - 1) / 4)
    Repeater {
        model: 12
        Rectangle {
            required property int index
            width: 12
            height: 12
            radius: 6
            x: spinner.width / 2 - 6 + Math.cos(index / 12 * 2 * Math.PI) * 24
            y: spinner.height / 2 - 6 + Math.sin(index / 12 * 2 * Math.PI) * 24
            color: Theme.rainbow[index % 4]
            opacity: ((index - spinner.step + 12) % 12) / 12 * 0.8 + 0.2
        }
    }
}
