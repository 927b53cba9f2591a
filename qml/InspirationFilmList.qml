pragma ComponentBehavior: Bound
import QtQuick
import Vidora

// The tips page's film list: one button per film of the chosen category, top to bottom.
Item {
    id: list
    required property MovraInspiration tips
    height: list.tips.filmList.count * 130

    Repeater {
        model: list.tips.filmList
        InspirVideoBtn {
            id: filmButton
            required property int index
            required property int filmId
            required property string filmTitle
            required property string thumbnail
            required property bool selected
            y: index * 130
            identifier: filmId
            title: filmTitle
            picture: thumbnail
            onClicked: list.tips.clickVideo(filmId)
            Connections {
                target: list.tips
                function onHighlightShown() { filmButton.setState(filmButton.selected ? "active" : "inactive") }
            }
        }
    }
}
