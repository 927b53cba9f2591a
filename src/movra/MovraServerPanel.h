#pragma once

#include "MovraComponent.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

class ButtonTouch;
class StudioServerClient;

Q_MOC_INCLUDE("global/ButtonTouch.h")

// What the two server screens over the studio page share: a heading, an instruction text, one
// line of progress, OK and Cancel, and the screen's own client of the studio server. Open, it
// is modal behind the click screener; closing gives the studio menu and the strip back. Each
// run has a number, and a reply is taken only while the screen is open and its run is the current one, so
// a reply of a cancelled run that comes late changes nothing.
class MovraServerPanel : public MovraComponent {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(QString headText READ headText NOTIFY textsChanged)
    Q_PROPERTY(QString infoText READ infoText NOTIFY textsChanged)
    Q_PROPERTY(QString progressText READ progressText NOTIFY textsChanged)
    Q_PROPERTY(ButtonTouch* btnOK MEMBER btnOK)
    Q_PROPERTY(ButtonTouch* btnCancel MEMBER btnCancel)
    // Which of OK and Cancel the screen shows.
    Q_PROPERTY(bool showsOK READ showsOK NOTIFY shownButtonsChanged)
    Q_PROPERTY(bool showsCancel READ showsCancel NOTIFY shownButtonsChanged)
public:
    explicit MovraServerPanel(QQuickItem* parent = nullptr);
    ~MovraServerPanel() override;

    bool isClosed = true;
    ButtonTouch* btnOK = nullptr;
    ButtonTouch* btnCancel = nullptr;
    std::unique_ptr<StudioServerClient> server;

    // Texts the layout binds to.
    QString headText() const { return m_headText; }
    QString infoText() const { return m_infoText; }
    QString progressText() const { return m_progressText; }
    bool showsOK() const { return m_showsOK; }
    bool showsCancel() const { return m_showsCancel; }

signals:
    void textsChanged();
    void shownButtonsChanged();
    // The screen has closed: the studio menu and the strip are to be shown again.
    void closed();

protected:
    void componentComplete() override;
    // The heading's text key; OK and Cancel call the screen's handlers after setting the button
    // inactive.
    void setUpPanel(const QString& headerKey);
    virtual void clickOK() = 0;
    virtual void clickCancel() = 0;
    void openPanel(const QString& infoKey);
    void closePanel();
    void setInfo(const QString& key);
    // The progress line: the text of key, and after a space the suffix when one is given.
    void setProgress(const QString& key, const QString& suffix = {});
    void showButtons(bool ok, bool cancel);
    // The frame's JPEG, read just before it is sent so that one frame at a time is in memory;
    // a missing or empty file is reported under the screen's tag and gives nullopt.
    std::optional<QByteArray> frameToSend(int imageId, const char* tag);
    // Starts a new run; its number is handed to every reply handler of the run.
    int beginRun() { return ++gRun; }
    // Whether a reply of run belongs to the open screen's current run.
    bool current(int run) const { return !isClosed && run == gRun; }

    int gRun = 0;

private:
    void setTexts(const QString& head, const QString& info, const QString& progress);

    QString m_headText;
    QString m_infoText;
    QString m_progressText;
    bool m_showsOK = true;
    bool m_showsCancel = true;
};
