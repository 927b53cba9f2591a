pragma Singleton
import QtQuick

// The studio's looks in one place: colours, the font and the sizes that every page shares.
QtObject {
    // Colours.
    readonly property color orange: "#FF7A3D"
    readonly property color yellow: "#FFC93C"
    readonly property color green: "#35B36B"
    readonly property color blue: "#2E86DE"
    readonly property color purple: "#7B5EA7"
    readonly property color pink: "#F25F8E"
    readonly property color teal: "#14B8A6"
    readonly property color red: "#FF5A36"
    readonly property color amber: "#F59E0B"
    readonly property color blueBright: "#3A86FF"
    readonly property color grey: "#8D99AE"
    readonly property color ink: "#2B2D42"      // text and dark panels
    readonly property color inkLight: "#44476A"
    readonly property color night: "#1B1B2F"    // behind the camera picture, shades
    readonly property color cream: "#FFF6D8"    // cards and the page ground
    readonly property color sky: "#8FD3F4"
    readonly property color sand: "#FFE7A8"
    readonly property color lavender: "#E9E1F7" // the tutorial films page
    readonly property color white: "white"
    readonly property color black: "black"     // behind played frames
    readonly property var rainbow: [orange, yellow, green, blue, purple, pink]

    // What a button's colour says, the same on every card.
    readonly property color colourOk: green
    readonly property color colourCancel: purple
    readonly property color colourClose: orange
    readonly property color colourDelete: pink

    // A colour of the theme, see-through.
    function tint(colour, alpha) { return Qt.rgba(colour.r, colour.g, colour.b, alpha) }

    // Type.
    readonly property string font: "DejaVu Sans"
    readonly property string fontMono: "DejaVu Sans Mono" // the developers' console
    readonly property int textConsole: 13
    readonly property int textSmall: 18
    readonly property int textNormal: 24
    readonly property int textBig: 30
    readonly property int textSign: 36          // a sign on a button: ✕, ✓
    readonly property int textHuge: 44

    // Shapes and touch sizes (canvas pixels; the smallest target a child's finger hits well).
    readonly property int touchMin: 64
    readonly property int radius: 20
    readonly property int radiusCard: 28
    readonly property int border: 4
    readonly property int borderCard: 6
}
