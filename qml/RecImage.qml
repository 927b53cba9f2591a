import QtQuick
import Vidora

// The capture screen: the live camera picture, and over it the last frame as a translucent
// onion skin so the next pose can be lined up. Frames are drawn from the live view alone.
MovraRecImage {
    id: capture
    anchors.fill: parent
    mcVideoCont: videoCont
    mcImageCont: imageCont

    Rectangle { anchors.fill: parent; color: Theme.night }
    Item { id: videoCont; x: 0; y: 0; width: 1024; height: 576; clip: true }
    Item { id: imageCont; x: 0; y: 0; width: 1024; height: 576; clip: true; opacity: 0.4; visible: capture.showsOnion }
}
