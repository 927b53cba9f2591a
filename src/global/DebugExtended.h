#pragma once

#include "DebugText.h"
#include "Tid.h"

#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <vector>

class Clipboard;
class Clock;
class HttpClient;
class Stage;
class SystemInfo;

// The hidden developers' console: diagnostic lines, a memory and frame-rate line, drag, scroll,
// clear and copy. Switched by typing k7Re2 anywhere. Error reports are always posted to the
// log endpoint, whether the console is on or off.
class DebugExtended : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool enable READ enable WRITE setEnable NOTIFY enableChanged)
    Q_PROPERTY(QQuickItem* tDebug MEMBER tDebug)
    Q_PROPERTY(QString consoleText READ text NOTIFY consoleTextChanged)
    Q_PROPERTY(QString statisticsText READ statisticsText NOTIFY statisticsTextChanged)
    // How far the console's text is scrolled, in pixels from its top.
    Q_PROPERTY(double scrollPosition READ scrollPosition NOTIFY scrollPositionChanged)
    Q_PROPERTY(QQuickItem* btnDrag MEMBER btnDrag)
    Q_PROPERTY(QQuickItem* btnClear MEMBER btnClear)
    Q_PROPERTY(QQuickItem* btnCopy MEMBER btnCopy)
    Q_PROPERTY(QQuickItem* mcScroll MEMBER mcScroll)
    Q_PROPERTY(QQuickItem* mcDrag MEMBER mcDrag)
    Q_PROPERTY(QQuickItem* mcUp MEMBER mcUp)
    Q_PROPERTY(QQuickItem* mcDown MEMBER mcDown)
public:
    struct Services {
        Clock* clock = nullptr;
        Clipboard* clipboard = nullptr;
        HttpClient* http = nullptr;
        SystemInfo* system = nullptr;
    };

    explicit DebugExtended(QQuickItem* parent = nullptr);
    ~DebugExtended() override;

    // Hands over the services and starts watching the key sequence.
    void setServices(const Services& services);

    template <class... Args> void set(const Args&... args) { setLine(DebugText::list(args...)); }
    template <class... Args> void add(const Args&... args) { addLine(DebugText::list(args...)); }
    template <class... Args> void error(const Args&... args) { errorLine(DebugText::list(args...)); }

    void setLine(const QVariantList& args);
    void addLine(const QVariantList& args);
    void errorLine(const QVariantList& args);
    void appendToLogFile(const QVariantList& args);
    void setLogPath(const QString& url) { LOG_URL = url; }
    bool enable() const { return gEnabled; }
    void setEnable(bool on);
    void stopAllScroll();
    // The text of the console (what tDebug shows).
    QString text() const { return m_text; }
    QString statisticsText() const { return m_statisticsText; }
    double scrollPosition() const { return m_scrollPosition; }
    // One key release of the keyboard (the stage's key listener calls it).
    void keyReleased(int key, const QString& text);
    // Builds the log entry that appendToLogFile posts.
    QString logMessage(const QVariantList& args) const;

    bool gEnabled = true;
    bool gEnableable = true;
    bool gLogToFile = true;
    QString LOG_URL;
    static inline const QStringList aEnable = {"k", "7", "R", "e", "2"};
    static constexpr int minY = 0;
    static constexpr int maxY = 104;
    int frameCounter = 0;
    qint64 t = 0;

    QQuickItem* tDebug = nullptr;
    QQuickItem* btnDrag = nullptr;
    QQuickItem* btnClear = nullptr;
    QQuickItem* btnCopy = nullptr;
    QQuickItem* mcScroll = nullptr;
    QQuickItem* mcDrag = nullptr;
    QQuickItem* mcUp = nullptr;
    QQuickItem* mcDown = nullptr;

signals:
    void enableChanged();
    void consoleTextChanged();
    void statisticsTextChanged();
    void scrollPositionChanged();

private:
    QStringList aKeysPressed;
    enum class Scroll { None, Knob, Up, Down };
    void switchOn();
    void switchOff();
    void bindHandlers();
    void unbindHandlers();
    void setText(const QString& text);
    void refreshStatistics();
    void scrollTick();
    void startScroll(Scroll kind);
    void moveKnobTo(qreal y);
    void scrollText();
    int listen(QQuickItem* item, int kind, std::function<void(const QPointF&)> handler);

    Services m_services;
    QPointer<Stage> m_stage;
    int m_keyHandle = 0;
    std::vector<int> m_handles;
    int m_frameHandle = 0;
    std::unique_ptr<Tid> tScroll;
    std::unique_ptr<Tid> timer;
    Scroll m_scroll = Scroll::None;
    qreal m_knobOffset = 0;
    bool m_dragging = false;
    QPointF m_dragOffset;
    QString m_text;
    QString m_statisticsText;
    double m_scrollPosition = 0;
};
