import QtQuick
import Vidora

// The timeline strip: a film strip of thumbnails along the bottom of the studio page, with the
// edit panel that opens over a tapped thumbnail. The thumbnails are the strip's frames, laid out
// at the strip's offset; the list view only draws them (the strip scrolls itself).
MovraTimeline {
    id: timeline
    mcMask: mask
    mcContThmb: thumbs
    mcImgEdit: edit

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
            ListView {
                id: strip
                anchors.fill: parent
                orientation: ListView.Horizontal
                interactive: false
                spacing: timeline.pitch - 160
                // Thumbnails near the window have their delegates, with their pixels; the others
                // are only JPEG bytes in the strip's frames.
                cacheBuffer: timeline.decodeMargin * timeline.pitch
                currentIndex: -1
                highlightFollowsCurrentItem: false
                keyNavigationEnabled: false
                // The offset goes past the ends while a finger pulls or a glide bounces, and a
                // short strip rests at the right edge: room for it, so that the view never pulls
                // its content back on its own.
                leftMargin: width * 4
                rightMargin: width * 4
                model: timeline.frames
                delegate: TimelineThumb {}
                // Thumbnail i at the strip's offset + i pitches. The view's origin moves when it
                // lays out a change beside its window, so both are followed.
                function follow() { contentX = originX - timeline.offset }
                onOriginXChanged: follow()
                Component.onCompleted: follow()
                Connections {
                    target: timeline
                    function onOffsetChanged() { strip.follow() }
                }
            }
        }
    }
    TimelineEdit {
        id: edit
        y: -100
        x: timeline.editPanelX
        visible: timeline.editPanelShown
        areaWidth: timeline.width
        question: timeline.deleteQuestion
        confirmShown: timeline.confirmShown
    }
}
