pragma ComponentBehavior: Bound
import QtQuick
import Vidora

// The film list over the studio page: the films, newest on top, in a scrolling window on the
// left; on the right a new film, and for the chosen film open, rename and delete. The recycle
// bin shows in the same card: its films, the last deleted on top, each with the days it has
// left; for the chosen one bring back and delete for good; the corner button goes back.
MovraProjects {
    id: projects
    anchors.fill: parent
    mcContent: content
    mcMask: mask
    btnAdd: addButton
    btnOpenProject: openButton
    btnTitle: titleButton
    btnDelete: deleteButton
    btnCancel: closeButton
    btnBin: binButton
    btnRestore: restoreButton
    btnDeleteForGood: deleteForGoodButton

    // Takes the taps that miss a button, so that a swipe anywhere on the card scrolls the list.
    Rectangle {
        property bool tapTarget: true
        anchors.fill: panel
        radius: 34
        color: Theme.cream
        border.color: Theme.yellow
        border.width: 8
    }
    Item {
        id: panel
        x: 40; y: 12
        width: 944; height: 552

        Text {
            id: head
            text: projects.binShown ? projects.binHeadText : projects.headText
            x: 34; y: 14
            height: 58
            verticalAlignment: Text.AlignVCenter
            font.family: Theme.font; font.pixelSize: Theme.textHuge; font.bold: true
            color: Theme.ink
        }
        // The list's window, with a soft ground.
        Rectangle {
            x: mask.x - 10; y: mask.y - 10
            width: mask.width + 20; height: mask.height + 20
            radius: Theme.radius
            color: Theme.sand
        }
        Item {
            id: mask
            x: 34; y: 86
            width: 500; height: 440
            clip: true
            Item {
                id: content
                width: mask.width
                height: (projects.binShown ? projects.binFilms.count : projects.films.count) * 110
                Repeater {
                    model: projects.binShown ? projects.binFilms : projects.films
                    ProjectsBtn {
                        id: row
                        required property int index
                        required property int projectId
                        required property string filmTitle
                        required property string frameInfo
                        required property string thumbnail
                        required property bool selected
                        y: index * 110
                        identifier: projectId
                        title: filmTitle
                        info: frameInfo
                        picture: thumbnail
                        onClicked: projects.clickSelect(projectId)
                        Connections {
                            target: projects
                            function onHighlightShown() { row.setState(row.selected ? "active" : "inactive") }
                        }
                    }
                }
            }
        }

        // An empty bin says what it is for.
        Text {
            visible: projects.binShown && projects.binFilms.count === 0
            x: mask.x + 20; y: mask.y + 40
            width: mask.width - 40
            wrapMode: Text.WordWrap
            text: projects.binEmptyText
            font.family: Theme.font; font.pixelSize: Theme.textBig
            color: Theme.inkLight
        }

        KidButton {
            id: binButton
            x: 572; y: 8
            width: 256; height: 68
            colour: Theme.purple
            fontSize: Theme.textNormal
        }
        KidButton {
            id: restoreButton
            x: 572; y: 226
            width: 344; height: 104
            colour: Theme.green
            fontSize: Theme.textBig - 2
        }
        KidButton {
            id: deleteForGoodButton
            x: 572; y: 410
            width: 344; height: 80
            colour: Theme.colourDelete
            fontSize: Theme.textNormal
        }
        KidButton {
            id: addButton
            x: 572; y: 86
            width: 344; height: 104
            colour: Theme.green
            fontSize: Theme.textBig
            label.anchors.leftMargin: 86
            Rectangle {
                x: 20; y: 24; width: 56; height: 56; radius: 28
                color: Theme.white
                Text {
                    anchors.centerIn: parent
                    text: "+"
                    font.family: Theme.font; font.pixelSize: 48; font.bold: true
                    color: Theme.green
                }
            }
        }
        KidButton {
            id: openButton
            x: 572; y: 226
            width: 344; height: 88
            colour: Theme.blue
            fontSize: Theme.textBig - 2
        }
        KidButton {
            id: titleButton
            x: 572; y: 334
            width: 344; height: 80
            colour: Theme.amber
            fontSize: Theme.textNormal
        }
        KidButton {
            id: deleteButton
            x: 572; y: 434
            width: 344; height: 80
            colour: Theme.colourDelete
            fontSize: Theme.textNormal
        }
        KidButton {
            id: closeButton
            x: parent.width - 92; y: 8
            width: 76; height: 68
            colour: Theme.colourClose
            fontSize: 34
            label.text: projects.binShown ? "←" : "✕"
        }
    }
}
