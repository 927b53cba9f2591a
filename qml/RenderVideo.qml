import QtQuick
import Vidora

// The server rendering screen: title, instructions, the progress of the run, OK and Cancel.
MovraRenderVideo {
    anchors.fill: parent
    tHead: looks.head
    tText: looks.info
    tProgress: looks.progress
    btnOK: looks.okButton
    btnCancel: looks.cancelButton

    ServerPanelLooks { id: looks; accent: Theme.orange }
}
