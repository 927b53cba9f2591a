#include "ui/StudioFixture.h"

#include "movra/Movra.h"

#include <QMetaProperty>

#include <algorithm>

using LayoutTest = StudioFixture;

namespace {

// Position of item among the root's children in painting order (every part has z 0).
int stackIndex(Movra* root, const char* field) {
    auto* item = root->property(field).value<QQuickItem*>();
    const QList<QQuickItem*> children = root->childItems();
    return int(children.indexOf(item));
}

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
    EXPECT_EQ(fields, 23); // 19 components and the 4 layout clips
}

TEST_F(LayoutTest, OverlaysStackAsTheModalPanelsNeed) {
    start();
    Movra* m = movra();
    const int screener2 = stackIndex(m, "mcClickScreener2");
    const int screener1 = stackIndex(m, "mcClickScreener");
    for (const char* page : {"mcBG", "mcRecImg", "mcTimeline", "mcMenu", "mcIntro", "mcInspiration"})
        EXPECT_LT(stackIndex(m, page), screener2) << page;
    for (const char* panel : {"mcLogin", "mcProjects"}) {
        EXPECT_GT(stackIndex(m, panel), screener2) << panel;
        EXPECT_LT(stackIndex(m, panel), screener1) << panel;
    }
    for (const char* panel : {"mcSoundSelect", "mcQuickTitle", "mcExportRenderMenu", "mcRender", "mcExport"}) {
        EXPECT_GT(stackIndex(m, panel), screener1) << panel;
        EXPECT_LT(stackIndex(m, panel), stackIndex(m, "mcAlert")) << panel;
    }
    for (const char* top : {"mcAlert", "mcWait", "mcLoader"})
        EXPECT_GT(stackIndex(m, top), stackIndex(m, "mcExport")) << top;
}
