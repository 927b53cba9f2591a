pragma ComponentBehavior: Bound
import QtQuick
import Vidora

// The login form: the title, the three modes as tabs, the inputs of the mode, the note that
// unused profiles expire, OK and Cancel; and the rights notice a new user reads first.
Item {
    id: view
    required property LoginForm form
    objectName: "loginView"
    anchors.fill: parent
    visible: view.form.shown

    component ModeButton: TapButton {
        id: modeButton
        required property string mode
        objectName: "loginMode-" + mode
        width: 230; height: 64
        colour: Theme.blue
        fontSize: Theme.textSmall + 2
        onPressed: view.form.pressMode(modeButton.mode)
        onTapped: view.form.chooseMode(modeButton.mode)
        Rectangle {
            z: -1
            anchors.fill: parent; anchors.margins: -8; anchors.bottomMargin: -14
            radius: 34
            color: Theme.yellow
            visible: modeButton.look === "active"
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
        text: view.form.headText
        x: card.x + 40; y: card.y + 14; width: card.width - 80; height: 44
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        font.family: Theme.font; font.pixelSize: Theme.textBig; font.bold: true
        color: Theme.ink
    }
    Row {
        x: card.x + 35; y: card.y + 70
        spacing: 20
        ModeButton { mode: "login"; title: view.form.loginTitle; look: view.form.loginLook }
        ModeButton { mode: "create"; title: view.form.createTitle; look: view.form.createLook }
        ModeButton { mode: "forgot"; title: view.form.forgotTitle; look: view.form.forgotLook }
    }
    Column {
        x: card.x + 80; y: card.y + 160
        spacing: 14
        LoginField { objectName: "loginName"; field: view.form.nameInput; visible: view.form.showsName }
        LoginField {
            objectName: "loginPassword"; field: view.form.passwordInput; visible: view.form.showsPassword
            secret: true
        }
        LoginField { objectName: "loginEmail"; field: view.form.emailInput; visible: view.form.showsEmail }
    }
    Text {
        id: expire
        text: view.form.accountExpireText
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
        TapButton {
            objectName: "loginOk"
            width: 200; height: 64
            colour: Theme.colourOk
            fontSize: Theme.textSign
            label.text: "✓"
            look: view.form.okLook
            onPressed: view.form.pressOk()
            onTapped: view.form.ok()
        }
        TapButton {
            objectName: "loginCancel"
            width: 200; height: 64
            colour: Theme.colourCancel
            fontSize: Theme.textSign
            label.text: "✕"
            look: view.form.cancelLook
            onPressed: view.form.pressCancel()
            onTapped: view.form.cancel()
        }
    }

    // The rights notice over the form; it keeps every tap from the form beneath.
    Item {
        id: notice
        objectName: "loginNotice"
        anchors.fill: parent
        visible: view.form.showsNotice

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
            MouseArea { anchors.fill: parent }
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
            NoticeText { id: text1; text: view.form.noticeTexts[0] ?? "" }
            NoticeText { id: text2; text: view.form.noticeTexts[1] ?? ""; font.bold: true; font.pixelSize: Theme.textNormal; color: Theme.orange }
            NoticeText { id: text3; text: view.form.noticeTexts[2] ?? "" }
            NoticeText { id: text4; text: view.form.noticeTexts[3] ?? ""; color: Theme.inkLight; font.pixelSize: Theme.textSmall - 4 }
        }
        Row {
            x: noticeCard.x + (noticeCard.width - width) / 2; y: noticeCard.y + 454
            spacing: 40
            TapButton {
                objectName: "loginNoticeOk"
                width: 200; height: 64
                colour: Theme.colourOk
                fontSize: Theme.textSign
                label.text: "✓"
                look: view.form.noticeOkLook
                onPressed: view.form.pressNoticeOk()
                onTapped: view.form.noticeOk()
            }
            TapButton {
                objectName: "loginNoticeCancel"
                width: 200; height: 64
                colour: Theme.colourCancel
                fontSize: Theme.textSign
                label.text: "✕"
                look: view.form.noticeCancelLook
                onPressed: view.form.pressNoticeCancel()
                onTapped: view.form.noticeCancel()
            }
        }
    }
}
