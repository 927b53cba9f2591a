pragma ComponentBehavior: Bound
import QtQuick
import Vidora

// The login form: the title, the three modes as tabs, the inputs of the mode, the note that
// unused profiles expire, OK and Cancel; and the rights notice a new user reads first.
MovraLogin {
    id: form
    anchors.fill: parent
    mcName: nameField
    mcPswd: passwordField
    mcEmail: emailField
    btnLogin: loginMode
    btnCreate: createMode
    btnForgot: forgotMode
    btnOK: okButton
    btnCancel: cancelButton
    mcNewUserInfo: notice

    component ModeButton: KidButton {
        width: 230; height: 64
        colour: Theme.blue
        fontSize: Theme.textSmall + 2
        Rectangle {
            z: -1
            anchors.fill: parent; anchors.margins: -8; anchors.bottomMargin: -14
            radius: 34
            color: Theme.yellow
            visible: parent.status === "active"
        }
    }

    Rectangle {
        id: card
        property bool tapTarget: true
        x: 112; y: 20; width: 800; height: 536
        radius: Theme.radiusCard
        color: Theme.cream
        border.color: Theme.blue; border.width: Theme.borderCard
    }
    Text {
        id: head
        text: form.headText
        x: card.x + 40; y: card.y + 14; width: card.width - 80; height: 44
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        font.family: Theme.font; font.pixelSize: Theme.textBig; font.bold: true
        color: Theme.ink
    }
    Row {
        x: card.x + 35; y: card.y + 70
        spacing: 20
        ModeButton { id: loginMode }
        ModeButton { id: createMode }
        ModeButton { id: forgotMode }
    }
    Column {
        x: card.x + 80; y: card.y + 160
        spacing: 14
        LoginField { id: nameField; visible: form.showsName }
        LoginField { id: passwordField; visible: form.showsPassword; secret: true }
        LoginField { id: emailField; visible: form.showsEmail }
    }
    Text {
        id: expire
        text: form.accountExpireText
        x: card.x + 60; y: card.y + 394; width: card.width - 120; height: 50
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        font.family: Theme.font; font.pixelSize: Theme.textSmall - 4
        color: Theme.inkLight
        wrapMode: Text.WordWrap
        fontSizeMode: Text.VerticalFit; minimumPixelSize: 10
    }
    Row {
        x: card.x + (card.width - width) / 2; y: card.y + 454
        spacing: 40
        KidButton {
            id: okButton
            width: 200; height: 64
            colour: Theme.colourOk
            fontSize: Theme.textSign
            label.text: "✓"
        }
        KidButton {
            id: cancelButton
            width: 200; height: 64
            colour: Theme.colourCancel
            fontSize: Theme.textSign
            label.text: "✕"
        }
    }

    MovraLoginNewUserInfo {
        id: notice
        anchors.fill: parent
        visible: form.showsNotice
        btnOK: noticeOk
        btnCancel: noticeCancel

        component NoticeText: Text {
            width: noticeCard.width - 80
            font.family: Theme.font; font.pixelSize: Theme.textSmall - 2
            color: Theme.ink
            wrapMode: Text.WordWrap
        }
        Rectangle {
            anchors.fill: parent
            property bool tapTarget: true
            color: Theme.tint(Theme.night, 0.35)
        }
        Rectangle {
            id: noticeCard
            x: 112; y: 20; width: 800; height: 536
            radius: Theme.radiusCard
            color: Theme.white
            border.color: Theme.orange; border.width: Theme.borderCard
        }
        Column {
            x: noticeCard.x + 40; y: noticeCard.y + 28
            spacing: 12
            NoticeText { id: text1; text: notice.texts[0] ?? "" }
            NoticeText { id: text2; text: notice.texts[1] ?? ""; font.bold: true; font.pixelSize: Theme.textNormal; color: Theme.orange }
            NoticeText { id: text3; text: notice.texts[2] ?? "" }
            NoticeText { id: text4; text: notice.texts[3] ?? ""; color: Theme.inkLight; font.pixelSize: Theme.textSmall - 4 }
        }
        Row {
            x: noticeCard.x + (noticeCard.width - width) / 2; y: noticeCard.y + 454
            spacing: 40
            KidButton {
                id: noticeOk
                width: 200; height: 64
                colour: Theme.colourOk
                fontSize: Theme.textSign
                label.text: "✓"
            }
            KidButton {
                id: noticeCancel
                width: 200; height: 64
                colour: Theme.colourCancel
                fontSize: Theme.textSign
                label.text: "✕"
            }
        }
    }
}
