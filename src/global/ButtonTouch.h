#pragma once

#include <QPointer>
#include <QQuickItem>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <vector>

class Stage;

// A button on a touch screen. Its looks are the QML states "inactive", "down" and "active"
// (and "over" for Button); it shows "down" on press and "active" on release, then calls its
// owner with its identifier (and emits clicked, for a button the layout makes from a list model).
// It never goes back to "inactive" by itself: the owner sets it.
class ButtonTouch : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY titleChanged)
    Q_PROPERTY(QQuickItem* mcIMG MEMBER mcIMG NOTIFY partsChanged)
    Q_PROPERTY(QString status READ state NOTIFY statusChanged)
    Q_PROPERTY(QVariant identifier READ identifier WRITE setIdentifier NOTIFY identifierChanged)
public:
    static inline const QString INACTIVE = QStringLiteral("inactive");
    static inline const QString DOWN = QStringLiteral("down");
    static inline const QString ACTIVE = QStringLiteral("active");

    using Callback = std::function<void(const QVariant& identifier)>;

    explicit ButtonTouch(QQuickItem* parent = nullptr);
    ~ButtonTouch() override;

    void init(Callback callback = nullptr, const QVariant& identifier = {});
    QString state() const { return gStatus; }
    Q_INVOKABLE void setState(const QString& state);
    // The text the layout shows on the button.
    QString title() const { return m_title; }
    void setTitle(const QString& title);
    QVariant identifier() const { return m_identifier; }
    void setIdentifier(const QVariant& identifier);
    virtual void destroy();

    QQuickItem* mcIMG = nullptr;

signals:
    void titleChanged();
    void partsChanged();
    void statusChanged();
    void identifierChanged();
    // On release, after the "active" look, with the identifier.
    void clicked(const QVariant& identifier);

protected:
    void componentComplete() override;
    void itemChange(ItemChange change, const ItemChangeData& value) override;
    virtual void attachHandlers(Stage& stage);
    void listen(Stage& stage, int kind, std::function<void()> handler);
    void showState(const QString& state);

private:
    void onPress();
    void onRelease();

    QString gStatus = INACTIVE;
    Callback m_callback;
    QVariant m_identifier;
    QString m_title;
    bool m_wantHandlers = false;
    QPointer<Stage> m_stage;
    std::vector<int> m_handles;
};
