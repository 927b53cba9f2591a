import QtQuick
import Vidora

// The root of the studio: every component and layout clip, from the bottom up. Pages first, then
// screener 2 with the login panel and the projects screen, then screener 1 with the other
// panels, and on top the alert, the wait overlay and the load queue.
Movra {
    id: root
    mcBG: studioBackground
    mcRecImg: recImage
    mcTimeline: timeline
    mcMenu: menu
    mcImagePlayer: imagePlayer
    mcCaptureReminder: captureReminder
    mcRecSnd: recSound
    mcIntro: intro
    mcInspiration: inspiration
    mcClickScreener2: screener2
    mcProjects: projects
    mcClickScreener: screener1
    mcQuickTitle: quickTitle
    mcRender: render
    mcExport: exportServer
    mcLogoAnim: logo
    mcDebug: debugConsole

    Backdrop {
        anchors.fill: parent
        hole: root.videoHole
        content: Component { Rectangle { color: Theme.cream } }
    }

    // The studio page.
    Rectangle {
        id: studioBackground
        anchors.fill: parent
        visible: false
        gradient: Gradient {
            GradientStop { position: 0.0; color: Theme.ink }
            GradientStop { position: 1.0; color: Theme.inkLight }
        }
    }
    RecImage { id: recImage }
    StudioMenu { id: menu }
    // Over the menu, so that the edit panel of a thumbnail opens on top of the menu's tools; the
    // menu moves it along at the bottom of the raised panel.
    Timeline { id: timeline; x: 0; y: menu.y + menu.height; width: 1024; height: 110 }
    ImagePlayer { id: imagePlayer }
    RemindCapture { id: captureReminder }
    RecSound { id: recSound }

    // The start page and the tutorial films page.
    Intro { id: intro; videoHole: root.videoHole }
    Inspiration { id: inspiration; videoHole: root.videoHole }

    ClickScreener { id: screener2 }
    Login { form: root.loginForm }
    Projects { id: projects }

    ClickScreener { id: screener1 }
    SelectSound { picker: root.soundPicker; anchors.fill: parent }
    QuickTitle { id: quickTitle }
    ExpRenderMenu { menu: root.shareMenu }
    RenderVideo { id: render }
    ExportServer { id: exportServer }

    UtilAlert { overlay: root.alertOverlay }
    UtilWait { overlay: root.waitOverlay }
    UtilLoad { queue: root.loadQueue }

    LogoAnim { id: logo; visible: false }
    DebugConsole { id: debugConsole }
}
