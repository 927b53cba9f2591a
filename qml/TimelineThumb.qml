import QtQuick
import Vidora

// One frame of the strip: the 160 x 90 thumbnail in a white frame, drawn from the strip's
// image provider.
Image {
    required property int frameId
    required property string thumbSource
    width: 160
    height: 90
    smooth: true
    source: thumbSource
    // The strip's frames keep the pixels; a delegate holds them only while it is near the window.
    cache: false
    Rectangle {
        width: 160
        height: 90
        color: "transparent"
        border.color: Theme.white
        border.width: 3
    }
}
