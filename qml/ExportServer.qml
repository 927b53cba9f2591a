import QtQuick
import Vidora

// The online export screen: title, instructions, the film's title to type (before the run) or
// the progress of the run, OK and Cancel.
MovraExportServer {
    id: exporter
    anchors.fill: parent
    btnOK: looks.okButton
    btnCancel: looks.cancelButton

    ServerPanelLooks {
        id: looks
        accent: Theme.blue
        headText: exporter.headText
        infoText: exporter.infoText
        progressText: exporter.progressText
        showsOK: exporter.showsOK
        showsCancel: exporter.showsCancel
    }
    LoginField {
        id: titleField
        field: exporter.titleInput
        visible: exporter.showsTitle
        x: 152 + 40; y: 36 + 338; width: 640; height: 64
    }
}
