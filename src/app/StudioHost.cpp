#include "StudioHost.h"

#include "UiModule.h"
#include "movra/Movra.h"
#include "movra/MovraTimeline.h"
#include "movra/TimelineImageProvider.h"

#include <QCoreApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>

StudioHost::StudioHost(const Platform& platform)
    : m_engine(std::make_unique<QQmlEngine>()), m_window(std::make_unique<QQuickWindow>()) {
    registerVidoraUi();
    m_engine->addImportPath(QStringLiteral("qrc:/"));
    m_window->resize(Stage::CANVAS_WIDTH, Stage::CANVAS_HEIGHT);
    m_window->setColor(Qt::black);
    m_window->setTitle(QStringLiteral("VIDORA"));

    QQmlComponent component(m_engine.get(), QUrl(QStringLiteral("qrc:/Vidora/qml/Main.qml")));
    QObject* object = component.beginCreate(m_engine->rootContext());
    auto* movra = qobject_cast<Movra*>(object);
    if (!movra) {
        m_error = component.errorString();
        delete object;
        return;
    }
    movra->setPlatform(platform);
    component.completeCreate();
    if (component.isError()) {
        m_error = component.errorString();
        delete movra;
        return;
    }
    m_movra = movra;
    // The strip's thumbnails, before start-up can give it any.
    if (movra->mcTimeline)
        m_engine->addImageProvider(QLatin1String(TimelineFrames::PROVIDER),
                                   new TimelineImageProvider(movra->mcTimeline->frames()));
    m_movra->setParent(m_window.get());
    m_movra->setParentItem(m_window->contentItem()); // start-up runs here
}

StudioHost::~StudioHost() {
    delete m_movra;
    m_movra = nullptr;
    // Items let go with deleteLater (a list's old delegates) go now, and an Image item that goes
    // hands its texture to the scene graph, which frees it at the next frame; the window's own
    // end drops what is still waiting. One more frame frees it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (m_window) m_window->grabWindow();
}

QImage StudioHost::grab() {
    return m_window->grabWindow();
}
