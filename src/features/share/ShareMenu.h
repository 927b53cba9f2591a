#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class Shields;
class Texts;

// The save-and-export menu over the studio page: it tells that films save themselves and leads
// to server rendering or to the online export. It asks for them by its signals; the studio menu,
// which checks that the film has frames, takes them.
class ShareMenu : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the studio")
    Q_PROPERTY(bool shown READ shown NOTIFY shownChanged)
    Q_PROPERTY(QString headText READ headText NOTIFY textsChanged)
    Q_PROPERTY(QString saveText READ saveText NOTIFY textsChanged)
    Q_PROPERTY(QString downloadHeadText READ downloadHeadText NOTIFY textsChanged)
    Q_PROPERTY(QString downloadText READ downloadText NOTIFY textsChanged)
    Q_PROPERTY(QString exportHeadText READ exportHeadText NOTIFY textsChanged)
    Q_PROPERTY(QString exportText READ exportText NOTIFY textsChanged)
    // The buttons' looks: "down" from a press until the menu closes by that button.
    Q_PROPERTY(QString renderLook READ renderLook NOTIFY looksChanged)
    Q_PROPERTY(QString exportLook READ exportLook NOTIFY looksChanged)
    Q_PROPERTY(QString closeLook READ closeLook NOTIFY looksChanged)
public:
    ShareMenu(const Texts& texts, Shields& shields, QObject* parent = nullptr);

    // Reads the texts (once the language is loaded).
    void setUp();
    Q_INVOKABLE void open();
    void close();
    // The close button: closes the menu.
    Q_INVOKABLE void dismiss();
    // The two ways out; each closes the menu first.
    Q_INVOKABLE void render();
    Q_INVOKABLE void serverExport();
    Q_INVOKABLE void pressRender();
    Q_INVOKABLE void pressExport();
    Q_INVOKABLE void pressClose();

    bool shown() const { return m_shown; }
    QString headText() const { return m_headText; }
    QString saveText() const { return m_saveText; }
    QString downloadHeadText() const { return m_downloadHeadText; }
    QString downloadText() const { return m_downloadText; }
    QString exportHeadText() const { return m_exportHeadText; }
    QString exportText() const { return m_exportText; }
    QString renderLook() const { return m_renderLook; }
    QString exportLook() const { return m_exportLook; }
    QString closeLook() const { return m_closeLook; }

signals:
    void shownChanged();
    void textsChanged();
    void looksChanged();
    // Render or online export was chosen; the menu has closed first.
    void renderRequested();
    void serverExportRequested();

private:
    void setShown(bool shown);
    void setLook(QString& look, const QString& to);

    const Texts& m_texts;
    Shields& m_shields;
    bool m_shown = false;
    QString m_headText;
    QString m_saveText;
    QString m_downloadHeadText;
    QString m_downloadText;
    QString m_exportHeadText;
    QString m_exportText;
    QString m_renderLook = QStringLiteral("inactive");
    QString m_exportLook = QStringLiteral("inactive");
    QString m_closeLook = QStringLiteral("inactive");
};
