/*
 * Tests the strip's list model with thumbnails of known colours, so that a picture can be matched
 * to its frame by hue even after JPEG compression. Frames go in with pixels or with JPEG bytes;
 * letGoOutside() turns the rows outside a window into bytes, and picture() or the image provider
 * decodes them when asked. Rows and ids must be kept apart: a row shifts when frames are inserted
 * or removed before it, while an id stays with its frame.
 */
#include "movra/TimelineFrames.h"
#include "core/TestApp.h"
#include "movra/TimelineImageProvider.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QColor>
#include <QImage>
#include <QSet>
#include <QSignalSpy>

#include <memory>
#include <vector>

// The strip's frames without the layout: rows, roles, which rows hold pixels, and the image
// provider the delegates draw from.
namespace {

// Hues lie 47 degrees apart from one id to the next and wrap at 360: id 1 has 47, id 2 has 94, id
// 8 has 376 - 360 = 16. The ids 1 to 10 differ by at least 16 degrees, well beyond the tolerance
// of 4 used in the checks.
QColor colourOf(int n) {
    return QColor::fromHsv((n * 47) % 360, 200, 230);
}

QImage thumb(int n) {
    QImage image(160, 90, QImage::Format_RGB32);
    image.fill(colourOf(n));
    return image;
}

QVariant role(const TimelineFrames& model, int row, int role) {
    return model.data(model.index(row), role);
}

std::vector<int> holding(const TimelineFrames& model) {
    std::vector<int> rows;
    for (int row = 0; row < model.count(); ++row)
        if (model.holdsPixels(row)) rows.push_back(row);
    return rows;
}

// Reads the middle of the 160 x 90 picture. It goes through picture(), so it works for a row that
// holds only bytes too.
int hueAt(TimelineFrames& model, int row) {
    return model.picture(row).pixelColor(80, 45).hue();
}

class TimelineFramesTest : public ::testing::Test {
protected:
    void SetUp() override { vidora::test::ensureApp(); }
    // Frames 1..n appended with their pixels.
    void fill(int n) {
        // Ids start at 1 and rows at 0, so in a model that was empty, row r gets id r + 1. The
        // tests count on this.
        for (int id = 1; id <= n; ++id)
            model.insert(model.count(), id, thumb(id), {});
    }
    TimelineFrames model;
    // Declared after the model because it is built on it and must be destroyed first. In this mode
    // a broken model rule is logged as a warning and does not fail the test.
    QAbstractItemModelTester tester{&model, QAbstractItemModelTester::FailureReportingMode::Warning};
};

} // namespace

TEST_F(TimelineFramesTest, RowsFollowTheTimelineAndTheLayoutReadsThemByName) {
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    fill(3);
    model.insert(1, 7, thumb(7), {});  // after the first
    model.insert(99, 8, thumb(8), {}); // past the end: appended
    model.insert(-5, 9, thumb(9), {}); // before the start: first
    // From 1 2 3, id 7 at row 1 gives 1 7 2 3, id 8 goes to the end, and id 9 to the front.
    EXPECT_EQ(model.ids(), (std::vector<int>{9, 1, 7, 2, 3, 8}));
    EXPECT_EQ(inserted.count(), 6);
    EXPECT_EQ(model.rowOf(7), 2);
    EXPECT_EQ(model.rowOf(42), -1);
    // Row 6 is one past the last; 0 is the answer for a row that does not exist, so it cannot
    // serve as a frame id.
    EXPECT_EQ(model.idAt(6), 0);
    const QHash<int, QByteArray> roles = model.roleNames();
    EXPECT_EQ(roles.value(TimelineFrames::FrameIdRole), "frameId");
    EXPECT_EQ(roles.value(TimelineFrames::ThumbSourceRole), "thumbSource");
    EXPECT_EQ(roles.value(TimelineFrames::SelectedRole), "selected");
    EXPECT_EQ(role(model, 2, TimelineFrames::FrameIdRole).toInt(), 7);
    EXPECT_TRUE(role(model, 2, TimelineFrames::ThumbSourceRole).toString().startsWith("image://strip/7/"));

    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    model.remove(7);
    model.remove(42); // not there: nothing happens
    EXPECT_EQ(model.ids(), (std::vector<int>{9, 1, 2, 3, 8}));
    EXPECT_EQ(removed.count(), 1);
    model.clear();
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(model.heldBytes(), 0);
}

TEST_F(TimelineFramesTest, EveryRowHasAnAddressOfItsOwnSoThatAViewNeverShowsAPictureGoneBefore) {
    fill(3);
    QSet<QString> sources;
    for (int row = 0; row < 3; ++row)
        sources.insert(role(model, row, TimelineFrames::ThumbSourceRole).toString());
    // The same id again, as in the next film opened: another address.
    const QString before = role(model, 0, TimelineFrames::ThumbSourceRole).toString();
    model.clear();
    model.insert(0, 1, thumb(5), {});
    sources.insert(role(model, 0, TimelineFrames::ThumbSourceRole).toString());
    // Three addresses from the first fill and one from the second. Had id 1 got its old address
    // back, a view that caches pictures by address could draw the old one.
    EXPECT_EQ(sources.size(), 4);
    EXPECT_NE(role(model, 0, TimelineFrames::ThumbSourceRole).toString(), before);
}

TEST_F(TimelineFramesTest, RowsOutsideTheWindowKeepOnlyJpegBytesAndComeBackAsTheyWere) {
    fill(10);
    model.letGoOutside(4, 7);
    // The window is half open: row 4 is in it, row 7 is not.
    EXPECT_EQ(holding(model), (std::vector<int>{4, 5, 6}));
    EXPECT_FALSE(model.jpegAt(0).isEmpty());
    EXPECT_TRUE(model.jpegAt(5).isEmpty()) << "pixels never let go are not encoded";
    // JPEG is lossy, so the hue of a decoded row may be off by a few degrees.
    for (int row = 0; row < 10; ++row)
        EXPECT_NEAR(hueAt(model, row), colourOf(row + 1).hue(), 4) << row;
    // A thumb takes 160 x 90 x 4 = 57600 bytes. Three rows with pixels make 172800, so the other
    // seven together must stay under the size of one more thumb.
    EXPECT_LT(model.heldBytes(), 4 * thumb(1).sizeInBytes());
    // The window moves on: the rows it left let go, the rows it reached stay bytes (a view
    // decodes them when it draws them).
    model.letGoOutside(0, 2);
    // Rows 0 and 1 were decoded by hueAt() above and still hold no pixels: a picture decoded for
    // drawing is not kept in its row.
    EXPECT_TRUE(holding(model).empty());
}

TEST_F(TimelineFramesTest, RowsAddedOrTakenOutBesideTheWindowAreLetGoWhenTheWindowLeavesThem) {
    const struct {
        const char* what;
        int insertAt; // -1: none
        int removeId; // 0: none
        int windowFrom, windowTo;
        std::vector<int> held;
    } cases[] = {
        {"a copy with pixels far before the window", 1, 0, 15, 18, {}},
        {"a copy with pixels far after the window", 19, 0, 2, 5, {}},
        {"a copy with pixels inside the window", 9, 0, 8, 11, {8, 9, 10}},
        {"a frame taken out before the window", -1, 2, 8, 11, {8, 9, 10}},
        {"a frame taken out inside the window", -1, 10, 8, 10, {8, 9}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        model.clear();
        fill(20);
        // Each case starts with pixels in rows 8 to 11 only. The change then shifts those rows or
        // adds pixels outside them, and the next window must find them all the same.
        model.letGoOutside(8, 12);
        ASSERT_EQ(holding(model), (std::vector<int>{8, 9, 10, 11}));
        if (c.insertAt >= 0) model.insert(c.insertAt, 99, thumb(99), {});
        if (c.removeId) model.remove(c.removeId);
        model.letGoOutside(c.windowFrom, c.windowTo);
        // In the last case rows 8 to 11 hold ids 9 to 12. Without id 10 the pixels sit in rows 8
        // to 10, and the window from 8 to 10 keeps rows 8 and 9, so id 12 in row 10 is let go.
        EXPECT_EQ(holding(model), c.held);
    }
}

TEST_F(TimelineFramesTest, ACopyFromBytesHoldsNoPixelsAndBytesThatDoNotDecodeShowTheErrorPicture) {
    QImage error(160, 90, QImage::Format_RGB32);
    error.fill(Qt::red);
    model.setErrorPicture(error);
    fill(2);
    // Gives row 0 its JPEG bytes, which the copy below needs; a row that still has its first
    // pixels returns none.
    model.letGoOutside(1, 2);
    model.insert(1, 3, {}, model.jpegAt(0));
    model.insert(3, 4, {}, QByteArray("not a picture"));
    // The rows are now ids 1, 3, 2 and 4, and only id 2 came in with pixels and stayed in the
    // window.
    EXPECT_EQ(holding(model), (std::vector<int>{2}));
    EXPECT_NEAR(hueAt(model, 1), colourOf(1).hue(), 4);
    EXPECT_EQ(model.picture(3), error);
    EXPECT_TRUE(model.picture(4).isNull()); // no such row
}

TEST_F(TimelineFramesTest, TheSelectedRowFollowsTheFramesAroundIt) {
    fill(5);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    model.setSelectedRow(2);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed[0][0].toModelIndex().row(), 2);
    EXPECT_TRUE(role(model, 2, TimelineFrames::SelectedRole).toBool());
    model.insert(0, 9, thumb(9), {});
    EXPECT_TRUE(role(model, 3, TimelineFrames::SelectedRole).toBool()) << "the same frame, one row on";
    // remove() takes an id, not a row: id 1 stands in row 1 here, so the selected id 3 moves from
    // row 3 back to row 2.
    model.remove(1);
    EXPECT_TRUE(role(model, 2, TimelineFrames::SelectedRole).toBool());
    model.setSelectedRow(-1);
    for (int row = 0; row < model.count(); ++row)
        EXPECT_FALSE(role(model, row, TimelineFrames::SelectedRole).toBool()) << row;
    model.setSelectedRow(1);
    // The selection goes with its frame and does not pass to the one that moves into its row.
    model.remove(model.idAt(1));
    for (int row = 0; row < model.count(); ++row)
        EXPECT_FALSE(role(model, row, TimelineFrames::SelectedRole).toBool()) << "its frame is gone";
}

TEST_F(TimelineFramesTest, TheImageProviderDrawsEachAddressFromItsFrame) {
    fill(3);
    // Only row 0 keeps its pixels, so the provider has to serve frames 2 and 3 from bytes.
    model.letGoOutside(0, 1);
    auto frames = std::make_unique<TimelineFrames>();
    frames->insert(0, 5, thumb(5), {});
    TimelineImageProvider provider(&model);
    const struct {
        const char* id;
        int hue; // -1: no picture
        QSize requested;
        QSize size;
    } cases[] = {
        {"1/1", colourOf(1).hue(), {}, {160, 90}},
        {"3/3", colourOf(3).hue(), {}, {160, 90}}, // decoded from its bytes
        {"2/17", colourOf(2).hue(), {80, 45}, {80, 45}},
        {"4/4", -1, {}, {}},
        {"x/1", -1, {}, {}},
        {"", -1, {}, {}},
        {"-1/1", -1, {}, {}},
    };
    for (const auto& c : cases) {
        // Starts from a size the provider would not give, so that 0 x 0 for a missing picture
        // shows that it was really written.
        QSize size(-7, -7);
        const QImage image = provider.requestImage(c.id, &size, c.requested);
        EXPECT_EQ(image.isNull(), c.hue == -1) << c.id;
        EXPECT_EQ(size, c.hue == -1 ? QSize(0, 0) : c.size) << c.id;
        if (c.hue != -1) {
            EXPECT_NEAR(image.pixelColor(image.width() / 2, image.height() / 2).hue(), c.hue, 4) << c.id;
        }
    }
    TimelineImageProvider gone(frames.get());
    // The strip goes while the provider still refers to it, and the address asked for names a
    // frame it did have.
    frames.reset();
    QSize size;
    EXPECT_TRUE(gone.requestImage("5/1", &size, {}).isNull()) << "a strip that is gone draws nothing";
}
