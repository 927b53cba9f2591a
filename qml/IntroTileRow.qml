pragma ComponentBehavior: Bound
import QtQuick
import Vidora

// The start page's tile row: one tile per film of the page's list, newest first, side by side.
Item {
    id: row
    required property MovraIntro page
    width: row.page.tiles.count * 181

    Repeater {
        model: row.page.tiles
        IntroProjectsBtn {
            id: tile
            required property int index
            required property int projectId
            required property string filmTitle
            required property string thumbnail
            required property bool selected
            x: index * 181
            identifier: projectId
            title: filmTitle
            picture: thumbnail
            onClicked: row.page.clickProject(projectId)
            Connections {
                target: row.page
                function onHighlightShown() { tile.setState(tile.selected ? "active" : "inactive") }
            }
        }
    }
}
