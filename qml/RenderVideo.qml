import QtQuick
import Vidora

// The server rendering screen: title, instructions, the progress of the run, OK and Cancel.
MovraRenderVideo {
    id: render
    anchors.fill: parent
    btnOK: looks.okButton
    btnCancel: looks.cancelButton

    ServerPanelLooks {
        id: looks
        accent: Theme.orange
        headText: render.headText
        infoText: render.infoText
        progressText: render.progressText
        showsOK: render.showsOK
        showsCancel: render.showsCancel
    }
}
