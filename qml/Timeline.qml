import QtQuick
import Vidora

// The timeline strip: a film strip of thumbnails along the bottom of the studio page, with the
// edit panel that opens over a tapped thumbnail.
MovraTimeline {
    id: timeline
    mcMask: mask
    mcContThmb: thumbs
    mcImgEdit: edit
    thumbComponent: Component { TimelineThumb {} }

    // The film strip with its sprocket holes.
    Rectangle {
        anchors.fill: parent
        color: Theme.ink
        border.color: Theme.yellow
        border.width: 2
        Repeater {
            model: Math.ceil(timeline.width / 32)
            Item {
                required property int index
                x: index * 32 + 10
                width: 14
                height: parent.height
                Rectangle { y: 2; width: 14; height: 5; radius: 2; color: Theme.cream; opacity: 0.8 }
                Rectangle { y: parent.height - 7; width: 14; height: 5; radius: 2; color: Theme.cream; opacity: 0.8 }
            }
        }
    }
    Item {
        id: mask
        x: 0
        y: 10
        width: timeline.width
        height: 90
        clip: true
        Item {
            id: thumbs
            width: mask.width
            height: mask.height
        }
    }
    TimelineEdit {
        id: edit
        y: -100
        areaWidth: timeline.width
    }
}
