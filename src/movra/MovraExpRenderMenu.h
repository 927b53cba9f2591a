#pragma once

#include "MovraComponent.h"

class ButtonTouch;

Q_MOC_INCLUDE("global/ButtonTouch.h")

// The save-and-export menu over the studio page: it tells that films save themselves and leads
// to server rendering or to the online export. It asks for them by its signals; the studio menu,
// which checks that the film has frames, takes them.
class MovraExpRenderMenu : public MovraComponent {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString headText READ headText NOTIFY textsChanged)
    Q_PROPERTY(QString saveText READ saveText NOTIFY textsChanged)
    Q_PROPERTY(QString downloadHeadText READ downloadHeadText NOTIFY textsChanged)
    Q_PROPERTY(QString downloadText READ downloadText NOTIFY textsChanged)
    Q_PROPERTY(QString exportHeadText READ exportHeadText NOTIFY textsChanged)
    Q_PROPERTY(QString exportText READ exportText NOTIFY textsChanged)
    Q_PROPERTY(ButtonTouch* btnRender MEMBER btnRender)
    Q_PROPERTY(ButtonTouch* btnServerExport MEMBER btnServerExport)
    Q_PROPERTY(ButtonTouch* btnClose MEMBER btnClose)
public:
    explicit MovraExpRenderMenu(QQuickItem* parent = nullptr) : MovraComponent(parent) {}
    void setParameters(StudioContext* context) override;
    void openMenu();
    void closeMenu();
    void clickRender();
    void clickServerExport();
    // Texts the layout binds to.
    QString headText() const { return m_headText; }
    QString saveText() const { return m_saveText; }
    QString downloadHeadText() const { return m_downloadHeadText; }
    QString downloadText() const { return m_downloadText; }
    QString exportHeadText() const { return m_exportHeadText; }
    QString exportText() const { return m_exportText; }
    ButtonTouch* btnRender = nullptr;
    ButtonTouch* btnServerExport = nullptr;
    ButtonTouch* btnClose = nullptr;

signals:
    void textsChanged();
    // Render or online export was chosen; the menu has closed first.
    void renderRequested();
    void serverExportRequested();

protected:
    void componentComplete() override;

private:
    QString m_headText;
    QString m_saveText;
    QString m_downloadHeadText;
    QString m_downloadText;
    QString m_exportHeadText;
    QString m_exportText;
};
