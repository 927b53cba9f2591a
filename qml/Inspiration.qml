import QtQuick
import Vidora

// The tutorial films page: category tabs, the film list on the left, the film with its controls.
MovraInspiration {
    id: page
    // The native video surface's rectangle, which the page ground leaves open.
    property rect videoHole: Qt.rect(0, 0, 0, 0)
    anchors.fill: parent
    btnClose: closeButton
    btnCategory1: category1
    btnCategory2: category2
    btnCategory3: category3
    mcFaner: faner
    mcGuide: guide
    tHead: guideHead
    mcMenu: menu
    mcContent: content
    mcMask: mask
    mcVideoContainer: videoContainer
    tVideoHead: videoHead
    tVideoText: videoText
    btnPlay: playButton
    btnStop: stopButton
    btnFullScrn: fullScreenButton
    mcBar: bar
    mcDrag: knob
    mcLoaded: loadedStrip
    btnVideoLink: videoLinkButton
    btnMoreInfo: moreInfoButton
    mcBG: background

    // The page ground, open over the native video surface.
    Backdrop {
        id: background
        anchors.fill: parent
        hole: page.videoHole
        content: Component {
            Item {
                Rectangle { anchors.fill: parent; color: Theme.lavender }
                // The panel the tabs open onto.
                Rectangle {
                    x: 262; y: 84; width: 750; height: 480
                    radius: Theme.radius
                    color: Theme.white
                    opacity: 0.55
                }
            }
        }
    }
    Text {
        id: header
        text: page.headerText
        x: 24; y: 22
        width: 232
        font.family: Theme.font; font.pixelSize: Theme.textBig; font.bold: true
        color: Theme.purple
        fontSizeMode: Text.HorizontalFit
    }

    // The tab graphic: eight frames per tab, the highlight drops onto its tab and stays there.
    Clip {
        id: faner
        x: 262; y: 16; width: 600; height: 72
        totalFrames: 24
        labels: ({ "fane0": 1, "fane1": 9, "fane2": 17 })
        readonly property int tab: Math.floor((currentFrame - 1) / 8)
        readonly property int step: (currentFrame - 1) % 8
        onCurrentFrameChanged: if ((currentFrame - 1) % 8 === 7) stop()
        Rectangle {
            x: faner.tab * 200 + 4
            y: 8 + Math.max(0, 3 - faner.step) * 6
            width: 192; height: 76
            radius: 18
            color: Theme.white
            opacity: 0.55 + faner.step * 0.05
        }
    }
    KidButton { id: category1; x: 270; y: 20; width: 184; height: 60; colour: Theme.green; fontSize: 22 }
    KidButton { id: category2; x: 470; y: 20; width: 184; height: 60; colour: Theme.blue; fontSize: 22 }
    KidButton { id: category3; x: 670; y: 20; width: 184; height: 60; colour: Theme.orange; fontSize: 22 }

    // The film list.
    Item {
        id: menu
        x: 18; y: 84; width: 232; height: 480
        // Takes the touches between the film buttons, so that the list scrolls from anywhere.
        Rectangle {
            property bool tapTarget: true
            anchors.fill: parent
            radius: Theme.radius; color: Theme.white; opacity: 0.55
        }
        Item {
            id: mask
            x: 8; y: 8; width: 216; height: parent.height - 16
            clip: true
            InspirationFilmList {
                id: content
                tips: page
                width: mask.width
            }
        }
    }

    // The guide of the category, while no film is chosen.
    Item {
        id: guide
        x: 282; y: 100; width: 710; height: 310
        Text {
            id: guideHead
            text: page.guideHeadText
            width: parent.width
            font.family: Theme.font; font.pixelSize: Theme.textHuge; font.bold: true
            color: Theme.purple
        }
        Text {
            id: guideText
            text: page.guideBodyText
            y: 64; width: parent.width; height: parent.height - 64
            wrapMode: Text.WordWrap
            font.family: Theme.font; font.pixelSize: Theme.textNormal
            lineHeight: 1.15
            color: Theme.ink
        }
    }

    Text {
        id: videoHead
        text: page.filmTitle
        x: 812; y: 102; width: 190
        wrapMode: Text.WordWrap
        font.family: Theme.font; font.pixelSize: Theme.textNormal; font.bold: true
        color: Theme.purple
    }
    Text {
        id: videoText
        text: page.filmText
        x: 812; y: 102 + videoHead.height + 10; width: 190
        height: 300 - videoHead.height
        wrapMode: Text.WordWrap
        elide: Text.ElideRight
        font.family: Theme.font; font.pixelSize: 16
        color: Theme.ink
    }
    KidButton {
        id: videoLinkButton
        x: 812; y: 398; width: 190; height: 56
        colour: Theme.teal
        fontSize: 17
        visible: false
        label.text: "GUIDE ↗"
    }
    KidButton {
        id: moreInfoButton
        x: 812; y: 474; width: 190; height: 80
        colour: Theme.purple
        fontSize: 17
    }

    // The film, in its normal place or over the whole page.
    Rectangle {
        id: videoContainer
        x: 273; y: 102; width: 520; height: 293
        color: Theme.black
        visible: false
        clip: true
    }

    // The progress bar: the knob travels from x 35 to x 477; the loaded strip grows from 35.
    Item {
        id: bar
        x: 273; y: 429; width: 520; height: 40
        visible: false
        Rectangle { x: 35; y: 8; width: 472; height: 12; radius: 6; color: Theme.inkLight }
        // From the knob's middle at the start to its middle at the end.
        Rectangle { id: loadedStrip; x: 50; y: 8; width: 0; height: 12; radius: 6; color: Theme.sky }
        // The time codes under the two ends of the track.
        Text {
            id: timeText
            text: page.timeText
            x: 35; y: 24; width: 70
            font.family: Theme.font; font.pixelSize: 13; font.bold: true
            color: page.fullScreenLook ? Theme.white : Theme.ink
        }
        Text {
            id: durationText
            text: page.durationText
            x: 437; y: 24; width: 70
            horizontalAlignment: Text.AlignRight
            font.family: Theme.font; font.pixelSize: 13; font.bold: true
            color: page.fullScreenLook ? Theme.white : Theme.ink
        }
        Rectangle {
            id: knob
            property bool tapTarget: true
            x: 35; y: 0; width: 30; height: 28; radius: 10
            color: Theme.yellow
            border.color: Theme.white; border.width: 3
        }
    }
    // Whether the page shows the film over everything (the close button is away then).
    readonly property bool fullScreenLook: !closeButton.visible

    KidButton {
        id: playButton
        x: 332; y: 463; width: 88; height: 72
        colour: Theme.orange
        fontSize: 30
        label.text: status === "active" ? "❚❚" : "▶"
    }
    KidButton {
        id: stopButton
        x: 430; y: 463; width: 88; height: 72
        colour: Theme.pink
        fontSize: 30
        label.text: "■"
    }
    KidButton {
        id: fullScreenButton
        x: 528; y: 463; width: 88; height: 72
        colour: Theme.blue
        fontSize: 30
        label.text: status === "active" ? "⤡" : "⤢"
    }
    KidButton {
        id: closeButton
        x: 900; y: 20; width: 96; height: 64
        colour: Theme.colourClose
        fontSize: Theme.textSign
        label.text: "✕"
    }
}
