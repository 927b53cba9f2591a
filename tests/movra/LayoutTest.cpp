#include "ui/StudioFixture.h"

#include "features/overlays/AlertOverlay.h"
#include "features/overlays/WaitOverlay.h"
#include "movra/Movra.h"
#include "movra/MovraTimeline.h"

#include <QImage>
#include <QMetaProperty>

#include <algorithm>

using LayoutTest = StudioFixture;

namespace {

// Position of item among the root's children in painting order (every part has z 0).
// The place among the root's children of the item in field, or of the view named so (the
// overlays' views: "alertView", "waitView", "loadQueueView").
int stackIndex(Movra* root, const char* field) {
    auto* item = root->property(field).value<QQuickItem*>();
    if (!item) item = root->findChild<QQuickItem*>(QString::fromLatin1(field));
    const QList<QQuickItem*> children = root->childItems();
    return int(children.indexOf(item));
}

// Qt's message handler is a plain function without room for an object, so the list it fills has to
// be static. All captures share it, so let only one live at a time.
QStringList& qmlWarnings() {
    static QStringList warnings;
    return warnings;
}

void recordQmlWarning(QtMsgType type, const QMessageLogContext&, const QString& text) {
    // Debug and info lines are left out, and the rest count only if they name a QML file. Nothing
    // is handed on to the earlier handler, so other messages stay silent during a capture.
    if (type != QtDebugMsg && type != QtInfoMsg && text.contains(QLatin1String(".qml:")))
        qmlWarnings().append(text);
}

// Collects the warnings the QML engine reports about the layout's files while it lives.
class QmlWarningCapture {
public:
    QmlWarningCapture() : m_previous(qInstallMessageHandler(recordQmlWarning)) { qmlWarnings().clear(); }
    ~QmlWarningCapture() { qInstallMessageHandler(m_previous); }
    const QStringList& warnings() const { return qmlWarnings(); }

private:
    QtMessageHandler m_previous;
};

} // namespace

TEST_F(LayoutTest, EveryComponentFieldIsPlacedOnTheRoot) {
    start();
    const QMetaObject* meta = movra()->metaObject();
    int fields = 0;
    for (int i = 0; i < meta->propertyCount(); ++i) {
        const QMetaProperty p = meta->property(i);
        if (!QByteArray(p.name()).startsWith("mc")) continue;
        ++fields;
        auto* item = p.read(movra()).value<QQuickItem*>();
        ASSERT_NE(item, nullptr) << p.name();
        EXPECT_EQ(item->parentItem(), movra()) << p.name();
        EXPECT_EQ(item->z(), 0) << p.name();
    }
    EXPECT_EQ(fields, 17); // 13 components and the 4 layout clips; the rest are view-models
}

TEST_F(LayoutTest, OverlaysStackAsTheModalPanelsNeed) {
    start();
    Movra* m = movra();
    const int screener2 = stackIndex(m, "mcClickScreener2");
    const int screener1 = stackIndex(m, "mcClickScreener");
    for (const char* page : {"mcBG", "mcRecImg", "mcTimeline", "mcMenu", "mcIntro", "mcInspiration"})
        EXPECT_LT(stackIndex(m, page), screener2) << page;
    for (const char* panel : {"loginView", "mcProjects"}) {
        EXPECT_GT(stackIndex(m, panel), screener2) << panel;
        EXPECT_LT(stackIndex(m, panel), screener1) << panel;
    }
    for (const char* panel : {"soundPickerView", "mcQuickTitle", "shareMenuView", "mcRender", "mcExport"}) {
        EXPECT_GT(stackIndex(m, panel), screener1) << panel;
        EXPECT_LT(stackIndex(m, panel), stackIndex(m, "alertView")) << panel;
    }
    for (const char* top : {"alertView", "waitView", "loadQueueView"})
        EXPECT_GT(stackIndex(m, top), stackIndex(m, "mcExport")) << top;
}

// A looks value the layout names but does not have (a misspelt theme property, say) is only a
// warning to the engine; the page would quietly draw black or nothing.
TEST_F(LayoutTest, LoadsAndShowsItsPanelsWithoutQmlWarnings) {
    QmlWarningCapture capture;
    startToIntro();
    movra()->alertOverlay().alert(QStringLiteral("alert_delete_frame"));
    movra()->waitOverlay().wait(true);
    frames(3);
    movra()->projectStore().selectProject(movra()->projectStore().createNewProject());
    frames(60);
    QImage thumb(Movra::THMB_WIDTH, Movra::THMB_HEIGHT, QImage::Format_RGB32);
    thumb.fill(Qt::red);
    movra()->film().perform(FilmOperation::addFrames(0, {movra()->projectStore().getNewImgID()}), {thumb});
    frames(3);
    EXPECT_TRUE(capture.warnings().isEmpty()) << capture.warnings().join('\n').toStdString();
}
