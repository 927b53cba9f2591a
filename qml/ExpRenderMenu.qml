pragma ComponentBehavior: Bound
import QtQuick
import Vidora

// The save-and-export menu: the note that films save themselves, and two cards that lead to
// sharing the film as a video or to the online version.
Item {
    id: exportMenu
    required property ShareMenu menu
    objectName: "shareMenuView"
    anchors.fill: parent
    visible: exportMenu.menu.shown

    component Info: Text {
        font.family: Theme.font; font.pixelSize: Theme.textSmall - 2
        color: Theme.ink
        wrapMode: Text.WordWrap
    }

    Rectangle {
        id: card
        property bool tapTarget: true
        x: 112; y: 40; width: 800; height: 496
        radius: Theme.radiusCard
        color: Theme.cream
        border.color: Theme.green; border.width: Theme.borderCard
    }
    Text {
        id: head
        text: exportMenu.menu.headText
        x: card.x + 40; y: card.y + 22; width: card.width - 160; height: 50
        verticalAlignment: Text.AlignVCenter
        font.family: Theme.font; font.pixelSize: Theme.textBig; font.bold: true
        color: Theme.ink
        fontSizeMode: Text.Fit; minimumPixelSize: 18
    }
    TapButton {
        objectName: "shareClose"
        x: card.x + card.width - 100; y: card.y + 16; width: 72; height: 64
        colour: Theme.purple
        fontSize: 30
        label.text: "✕"
        look: exportMenu.menu.closeLook
        onPressed: exportMenu.menu.pressClose()
        onTapped: exportMenu.menu.dismiss()
    }
    Info { id: save; text: exportMenu.menu.saveText; x: card.x + 40; y: card.y + 86; width: card.width - 80 }
    Repeater {
        model: 2
        Rectangle {
            required property int index
            x: card.x + 40 + index * 370; y: card.y + 176; width: 350; height: 290
            radius: Theme.radius
            color: Theme.white
            border.color: index === 0 ? Theme.orange : Theme.blue; border.width: Theme.border
        }
    }
    Text {
        id: downloadHead
        text: exportMenu.menu.downloadHeadText
        x: card.x + 60; y: card.y + 190; width: 310
        font.family: Theme.font; font.pixelSize: Theme.textNormal - 2; font.bold: true
        color: Theme.orange
    }
    Info { id: download; text: exportMenu.menu.downloadText; x: card.x + 60; y: card.y + 226; width: 310 }
    TapButton {
        objectName: "shareRender"
        x: card.x + 100; y: card.y + 380; width: 230; height: 68
        colour: Theme.orange
        fontSize: 30
        label.text: "▶"
        look: exportMenu.menu.renderLook
        onPressed: exportMenu.menu.pressRender()
        onTapped: exportMenu.menu.render()
    }
    Text {
        id: exportHead
        text: exportMenu.menu.exportHeadText
        x: card.x + 430; y: card.y + 190; width: 310
        font.family: Theme.font; font.pixelSize: Theme.textNormal - 2; font.bold: true
        color: Theme.blue
    }
    Info { id: exportText; text: exportMenu.menu.exportText; x: card.x + 430; y: card.y + 226; width: 310 }
    TapButton {
        objectName: "shareExport"
        x: card.x + 470; y: card.y + 380; width: 230; height: 68
        colour: Theme.blue
        fontSize: 30
        label.text: "▶"
        look: exportMenu.menu.exportLook
        onPressed: exportMenu.menu.pressExport()
        onTapped: exportMenu.menu.serverExport()
    }
}
