#include "doubles/SoundTestOutput.h"
#include "ui/StudioFixture.h"

#include "features/overlays/AlertOverlay.h"
#include "features/overlays/WaitOverlay.h"
#include "global/ButtonTouch.h"
#include "movra/Movra.h"
#include "movra/MovraMenu.h"
#include "movra/MovraRecImage.h"
#include "movra/MovraTimeline.h"
#include "movra/MovraTimelineConfirm.h"
#include "movra/MovraTimelineEdit.h"
#include "movra/TimelineFrames.h"
#include "platform/Clip.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QQmlEngine>
#include <QQuickImageProvider>

#include <QPointer>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

// The strip on the studio page of a fresh project, with frames made through the project store
// as the capture makes them.
class TimelineTest : public StudioFixture {
protected:
    static constexpr double STRIP_Y = 466 + 10 + 45; // the middle of the thumbnails on the canvas

    void SetUp() override {
        StudioFixture::SetUp();
        platform.sound = &output;
        startToIntro();
        projectId = movra()->projectStore().createNewProject();
        movra()->projectStore().selectProject(projectId);
        frames(60);
        ASSERT_EQ(movra()->currentPage(), Movra::Page::App);
        // The strip rolls in with the studio menu.
        ASSERT_TRUE(framesUntil([this] { return !movra()->mcMenu->gliding(); }, 120));
        ASSERT_EQ(timeline()->y(), 466);
        ASSERT_TRUE(timeline()->isVisible());
        ASSERT_FALSE(movra()->mcClickScreener->isVisible());
    }

    MovraTimeline* timeline() { return movra()->mcTimeline; }
    MovraTimelineEdit* edit() { return timeline()->mcImgEdit; }
    MovraTimelineConfirm* confirm() { return edit()->mcConfirm; }

    static QColor colourOf(int n) { return QColor::fromHsv((n * 47) % 360, 200, 230); }

    // Stores a frame of one colour and appends it to the film with its thumbnail.
    int addFrame(int n) {
        QImage frame(Movra::CAMERA_WIDTH, Movra::CAMERA_HEIGHT, QImage::Format_RGB32);
        frame.fill(colourOf(n));
        const QImage thumb = frame.scaled(Movra::THMB_WIDTH, Movra::THMB_HEIGHT);
        const int id = movra()->projectStore().getNewImgID();
        EXPECT_TRUE(movra()->projectStore().saveJpegs(id, thumb, frame));
        EXPECT_TRUE(
            movra()->film().perform(FilmOperation::addFrames(movra()->film().length(), {id}), {thumb}));
        return id;
    }
    void addFrames(int count) {
        for (int n = 1; n <= count; ++n)
            addFrame(n);
    }

    std::vector<int> storedTimeline() {
        std::vector<int> ids;
        for (const auto& v : movra()->projectStore().getCurrentProjectTimeline())
            ids.push_back(v.toInt());
        return ids;
    }
    QString folder() { return "project" + QString::number(projectId) + "/"; }
    bool stored(const QString& file) { return QFile::exists(storageDir + "/" + folder() + file); }
    QByteArray bytesOf(const QString& file) {
        QFile f(storageDir + "/" + folder() + file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // A tap at x pixels after the strip's offset, in the window's coordinates.
    void tapStripAt(int x) {
        const QPointF p(timeline()->offset() + x, STRIP_Y);
        press(p);
        release(p);
    }
    void tapThumb(int index) { tapStripAt(index * MovraTimeline::PITCH + 80); }

    // A thumbnail of the strip as the view shows it: its frame, its place on the canvas and
    // whether its picture is there.
    struct Shown {
        int id;
        double x;
        bool hasPicture;
        bool operator==(const Shown&) const = default;
    };
    // The delegates of the strip's view, wherever they are (near the window or in it), laid out
    // as the window lays them out before it draws a frame.
    std::vector<QQuickItem*> delegates() {
        std::vector<QQuickItem*> found;
        std::vector<QQuickItem*> todo{timeline()};
        while (!todo.empty()) {
            QQuickItem* item = todo.back();
            todo.pop_back();
            if (item->inherits("QQuickItemView")) item->ensurePolished();
            if (item->inherits("QQuickImage") && item->property("frameId").isValid()) {
                // A delegate the view keeps for later is hidden or has left the list.
                if (item->isVisible() && item->parentItem()) found.push_back(item);
                continue;
            }
            for (QQuickItem* child : item->childItems())
                todo.push_back(child);
        }
        return found;
    }
    // The thumbnails in the strip's window, in strip order.
    std::vector<Shown> shown() {
        const QRectF window = timeline()->mcMask->mapRectToItem(movra(), timeline()->mcMask->boundingRect());
        std::vector<Shown> result;
        for (QQuickItem* d : delegates()) {
            const QRectF at = d->mapRectToItem(movra(), d->boundingRect());
            if (!at.intersects(window)) continue;
            // Image.Ready, with the thumbnail's pixels.
            const bool ready =
                d->property("status").toInt() == 1 &&
                d->property("sourceSize").toSize() == QSize(Movra::THMB_WIDTH, Movra::THMB_HEIGHT);
            result.push_back({d->property("frameId").toInt(), at.x(), ready});
        }
        std::sort(result.begin(), result.end(), [](const Shown& a, const Shown& b) { return a.x < b.x; });
        return result;
    }
    // Where the thumbnail of id is shown on the canvas; NaN when it is not in the window.
    double shownX(int id) {
        for (const Shown& s : shown())
            if (s.id == id) return s.x;
        return std::nan("");
    }
    int idAt(int row) { return timeline()->frames()->idAt(row); }
    // The colour in the middle of the picture that the thumbnail lying at canvas x draws: the
    // picture its address gives on the layout's engine.
    QColor colourSeenAt(double x) {
        for (QQuickItem* d : delegates()) {
            if (std::abs(d->mapToItem(movra(), QPointF()).x() - x) >= 0.5) continue;
            const QString address = d->property("source").toUrl().toString(); // image://strip/<id>/<rev>
            auto* provider = static_cast<QQuickImageProvider*>(
                qmlEngine(timeline())->imageProvider(QLatin1String(TimelineFrames::PROVIDER)));
            if (!provider || !address.startsWith("image://strip/")) return {};
            QSize size;
            return provider->requestImage(address.section('/', 3), &size, {}).pixelColor(80, 45);
        }
        return {};
    }
    // The rows whose pixels are in memory: held by the strip's frames or by a delegate.
    int rowsWithPixels() {
        std::vector<int> ids;
        for (QQuickItem* d : delegates())
            ids.push_back(d->property("frameId").toInt());
        int n = 0;
        for (int row = 0; row < timeline()->frames()->count(); ++row)
            n += timeline()->frames()->holdsPixels(row) ||
                 std::find(ids.begin(), ids.end(), idAt(row)) != ids.end();
        return n;
    }
    QString sourceOf(int row) {
        TimelineFrames* model = timeline()->frames();
        return model->data(model->index(row), TimelineFrames::ThumbSourceRole).toString();
    }

    int projectId = 0;
    SoundTestOutput output;
};

TEST_F(TimelineTest, ShortStripSitsAtTheRightEndAndTapsFindTheirThumbnail) {
    addFrames(3);
    EXPECT_EQ(timeline()->offset(), 1024 - 3 * 161);
    EXPECT_EQ(shown(), (std::vector<Shown>{
                           {1, 1024 - 3 * 161, true}, {2, 1024 - 2 * 161, true}, {3, 1024 - 161, true}}));
    EXPECT_NEAR(colourSeenAt(1024 - 161).hue(), colourOf(3).hue(), 4);
    EXPECT_FALSE(edit()->isVisible());
    struct Case {
        int x;          // after the offset
        int frameIndex; // -1: nothing opens, the index stays as it was
    };
    const Case cases[] = {{-30, -1}, {0, 0}, {160, 0}, {161, 1}, {400, 2}, {482, 2}, {-1, -1}, {483, -1}};
    int frameIndex = -1;
    for (const auto& c : cases) {
        tapStripAt(c.x);
        if (c.frameIndex != -1) frameIndex = c.frameIndex;
        EXPECT_EQ(timeline()->frameIndex(), frameIndex) << c.x;
        EXPECT_EQ(timeline()->editPanelShown(), c.frameIndex != -1) << c.x;
        EXPECT_EQ(edit()->isVisible(), c.frameIndex != -1) << c.x;
        TimelineFrames* model = timeline()->frames();
        for (int row = 0; row < 3; ++row)
            EXPECT_EQ(model->data(model->index(row), TimelineFrames::SelectedRole).toBool(),
                      row == c.frameIndex)
                << c.x << " row " << row;
        if (c.frameIndex != -1) {
            EXPECT_EQ(edit()->x(), shownX(idAt(c.frameIndex)) + 1) << c.x;
        }
    }
    EXPECT_FALSE(timeline()->confirmShown());
}

TEST_F(TimelineTest, ATapBesideTheThumbnailsKeepsTheLastFrameIndex) {
    addFrames(3);
    tapThumb(1);
    ASSERT_EQ(timeline()->frameIndex(), 1);
    tapStripAt(-100);
    EXPECT_EQ(timeline()->frameIndex(), 1);
    EXPECT_FALSE(timeline()->editPanelShown()); // the touch down closed it
}

TEST_F(TimelineTest, SwipesNeverOpenThePanel) {
    addFrames(20);
    tapThumb(15);
    ASSERT_TRUE(timeline()->editPanelShown());
    struct Case {
        const char* what;
        double moveBy;
        bool frameBetween;
        bool opens;
    };
    const Case cases[] = {
        {"a whole pixel between two frames", 1, true, false},
        {"a long swipe", 300, true, false},
        {"less than a pixel", 0.5, true, true},
        {"moved but released before the next frame", 300, false, true},
    };
    for (const auto& c : cases) {
        // The thumbnail nearest the middle of the window; a fraction of a pixel into it, so that
        // half a pixel of movement stays within the same whole pixel.
        const int offset = timeline()->offset();
        const double x = offset + (512 - offset) / 161 * 161 + 80.2;
        press({x, STRIP_Y});
        EXPECT_FALSE(timeline()->editPanelShown()) << c.what << ": a touch down closes the panel";
        if (c.frameBetween) frames(1);
        movra()->pointer().move({x + c.moveBy, STRIP_Y});
        if (c.frameBetween) frames(1);
        release({x + c.moveBy, STRIP_Y});
        EXPECT_EQ(timeline()->editPanelShown(), c.opens) << c.what;
        EXPECT_EQ(timeline()->frameIndex() == -1, !c.opens) << c.what;
        frames(120); // any glide ends
    }
}

TEST_F(TimelineTest, AFingerThatWentDownAboveTheStripOpensNothingOnIt) {
    addFrames(3);
    const QPointF onThumb(timeline()->offset() + 80, STRIP_Y);
    press(onThumb); // a touch that began on the strip and ended above it
    release({onThumb.x(), 200});
    press({onThumb.x(), 200});
    movra()->pointer().move(onThumb);
    release(onThumb);
    EXPECT_FALSE(timeline()->editPanelShown());
    EXPECT_EQ(timeline()->frameIndex(), -1);
    tapStripAt(80); // the next touch on the strip is a tap again
    EXPECT_EQ(timeline()->frameIndex(), 0);
}

TEST_F(TimelineTest, ATapAfterScrollingOpensTheThumbnailUnderTheFinger) {
    addFrames(30);
    press({600, STRIP_Y});
    for (int i = 0; i < 6; ++i) {
        frames(1);
        movra()->pointer().move({600 + 40.0 * (i + 1), STRIP_Y});
    }
    frames(6); // the finger rests: no glide
    release({840, STRIP_Y});
    const int offset = timeline()->offset();
    EXPECT_EQ(offset, 1024 - 30 * 161 + 240);
    const int index = (500 - offset) / 161;
    press({500, STRIP_Y});
    release({500, STRIP_Y});
    EXPECT_EQ(timeline()->frameIndex(), index);
    EXPECT_EQ(edit()->x(), offset + index * 161 + 1);
}

TEST_F(TimelineTest, DeleteAsksFirstAndCancelKeepsTheFrame) {
    addFrames(3);
    tapThumb(1);
    tap(edit()->btnDelete);
    EXPECT_TRUE(timeline()->confirmShown());
    EXPECT_TRUE(shownTexts(confirm()).contains("Vil du slette billedet?"));
    EXPECT_EQ(edit()->btnDelete->state(), "inactive");
    ASSERT_EQ(output.played.size(), 1u);
    EXPECT_EQ(output.played[0].name, "WarnDeleteImg");
    EXPECT_TRUE(output.played[0].channel->isPlaying());
    tap(confirm()->btnCancel);
    EXPECT_FALSE(output.played[0].channel->isPlaying());
    EXPECT_FALSE(timeline()->editPanelShown());
    EXPECT_FALSE(timeline()->confirmShown());
    EXPECT_EQ(confirm()->btnCancel->state(), "inactive");
    frames(10);
    EXPECT_EQ(storedTimeline(), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(timeline()->thumbIds(), (std::vector<int>{1, 2, 3}));
    EXPECT_TRUE(stored("img2.jpg"));
}

TEST_F(TimelineTest, DeleteRunsBehindTheWaitOverlayAndRemovesFrameFilesAndThumbnail) {
    addFrames(3);
    const QString thirdSource = sourceOf(2);
    const double firstX = shownX(1), thirdX = shownX(3);
    tapThumb(1);
    tap(edit()->btnDelete);
    tap(confirm()->btnOK);
    ASSERT_EQ(output.played.size(), 1u);
    EXPECT_FALSE(output.played[0].channel->isPlaying()) << "the answer stops the spoken warning";
    EXPECT_FALSE(timeline()->editPanelShown());
    EXPECT_TRUE(movra()->waitOverlay().shown());
    EXPECT_EQ(storedTimeline(), (std::vector<int>{1, 2, 3})); // not before the overlay is drawn
    frames(3);
    EXPECT_FALSE(movra()->waitOverlay().shown());
    EXPECT_EQ(storedTimeline(), (std::vector<int>{1, 3}));
    EXPECT_EQ(timeline()->thumbIds(), (std::vector<int>{1, 3}));
    EXPECT_FALSE(stored("img2.jpg"));
    EXPECT_FALSE(stored("thmb2.jpg"));
    EXPECT_TRUE(stored("img3.jpg"));
    EXPECT_EQ(sourceOf(1), thirdSource) << "the kept thumbnail is not loaded again";
    // The frame after the deleted one stays in place within a pixel; the one before closes the gap.
    EXPECT_NEAR(shownX(3), thirdX, 1);
    EXPECT_NEAR(shownX(1), firstX + 161, 1);
    EXPECT_EQ(shown().size(), 2u);
    EXPECT_NEAR(colourSeenAt(shownX(3)).hue(), colourOf(3).hue(), 4);
    EXPECT_EQ(timeline()->frameIndex(), 1); // kept; the panel takes a new tap
    EXPECT_FALSE(timeline()->editPanelShown());
}

TEST_F(TimelineTest, DeletingTheLastFrameMakesThePreviousOneTheOnionImage) {
    addFrames(2);
    auto deleteFrame = [&](int index) {
        tapThumb(index);
        tap(edit()->btnDelete);
        tap(confirm()->btnOK);
        frames(3);
    };
    deleteFrame(1);
    ASSERT_EQ(storedTimeline(), (std::vector<int>{1}));
    ASSERT_TRUE(vidora::test::waitFor([&] {
        frames(1);
        return !movra()->mcRecImg->onionImage().isNull();
    }));
    const QColor onion = movra()->mcRecImg->onionImage().pixelColor(512, 288);
    EXPECT_NEAR(onion.hue(), colourOf(1).hue(), 4);
    deleteFrame(0);
    EXPECT_TRUE(storedTimeline().empty());
    EXPECT_TRUE(timeline()->thumbIds().empty());
    frames(30);
    EXPECT_TRUE(movra()->mcRecImg->onionImage().isNull());
}

TEST_F(TimelineTest, DuplicateCopiesTheFrameRightAfterIt) {
    addFrames(3);
    tapThumb(1);
    tap(edit()->btnDuplicate);
    EXPECT_FALSE(timeline()->editPanelShown());
    EXPECT_TRUE(movra()->waitOverlay().shown());
    EXPECT_EQ(edit()->btnDuplicate->state(), "inactive");
    frames(3);
    EXPECT_FALSE(movra()->waitOverlay().shown());
    EXPECT_EQ(storedTimeline(), (std::vector<int>{1, 2, 4, 3}));
    EXPECT_EQ(timeline()->thumbIds(), (std::vector<int>{1, 2, 4, 3}));
    EXPECT_EQ(readStorageFile(folder() + "img4.jpg"), readStorageFile(folder() + "img2.jpg"));
    EXPECT_FALSE(readStorageFile(folder() + "thmb4.jpg").isEmpty());
    // A strip shorter than its window still ends at the right edge (how the view is kept on
    // longer strips: AfterADuplicateOrADeleteTheStripRestsWhereATapLeavesIt).
    const int offset = 1024 - 4 * 161;
    EXPECT_EQ(timeline()->offset(), offset);
    EXPECT_EQ(timeline()->thumbImage(2), timeline()->thumbImage(1));
    EXPECT_NE(sourceOf(2), sourceOf(1));
    EXPECT_EQ(shown(), (std::vector<Shown>{{1, double(offset), true},
                                           {2, offset + 161.0, true},
                                           {4, offset + 2 * 161.0, true},
                                           {3, offset + 3 * 161.0, true}}));
    EXPECT_NEAR(colourSeenAt(offset + 2 * 161).hue(), colourOf(2).hue(), 4);
}

TEST_F(TimelineTest, DuplicateOfAFrameWhoseFileIsMissingStoresNothing) {
    addFrames(3);
    ASSERT_TRUE(QFile::remove(storageDir + "/" + folder() + "img2.jpg"));
    tapThumb(1);
    tap(edit()->btnDuplicate);
    frames(3);
    EXPECT_FALSE(movra()->waitOverlay().shown());
    EXPECT_FALSE(movra()->mcClickScreener->isVisible());
    EXPECT_EQ(storedTimeline(), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(timeline()->thumbIds(), storedTimeline());
    EXPECT_FALSE(stored("img4.jpg"));
    EXPECT_FALSE(stored("thmb4.jpg"));
    // The frame itself can still be deleted.
    tapThumb(1);
    tap(edit()->btnDelete);
    tap(confirm()->btnOK);
    frames(3);
    EXPECT_EQ(storedTimeline(), (std::vector<int>{1, 3}));
    EXPECT_EQ(timeline()->thumbIds(), storedTimeline());
}

TEST_F(TimelineTest, ADuplicateThatCannotBeWrittenLeavesTimelineAndStripAsTheyWere) {
    addFrames(3);
    // A folder where the copy's thumbnail file must go: the write fails like a full disk.
    ASSERT_TRUE(QDir().mkpath(storageDir + "/" + folder() + "thmb4.jpg"));
    tapThumb(1);
    tap(edit()->btnDuplicate);
    frames(3);
    EXPECT_EQ(storedTimeline(), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(timeline()->thumbIds(), storedTimeline());
    EXPECT_FALSE(stored("img4.jpg"));
    EXPECT_FALSE(movra()->waitOverlay().shown());
    ASSERT_TRUE(movra()->alertOverlay().shown());
    EXPECT_EQ(movra()->alertOverlay().message(), "Disken er næsten fyldt. Handlingen er afbrudt.");
    EXPECT_TRUE(movra()->mcClickScreener->isVisible()); // the alert stays modal
    tap(alertOkButton());
    EXPECT_FALSE(movra()->mcClickScreener->isVisible());
}

TEST_F(TimelineTest, ReopeningAProjectRefillsTheStripInTimelineOrder) {
    addFrames(3);
    tapThumb(2);
    tap(edit()->btnDuplicate);
    frames(3);
    ASSERT_EQ(storedTimeline(), (std::vector<int>{1, 2, 3, 4}));
    const int other = movra()->projectStore().createNewProject();
    movra()->projectStore().selectProject(other);
    EXPECT_TRUE(timeline()->thumbIds().empty());
    EXPECT_TRUE(shown().empty());
    frames(10);
    movra()->projectStore().selectProject(projectId);
    ASSERT_TRUE(vidora::test::waitFor([&] {
        frames(1);
        return timeline()->thumbIds().size() == 4;
    }));
    EXPECT_EQ(timeline()->thumbIds(), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(timeline()->offset(), 1024 - 4 * 161);
    // The copy's thumbnail was stored and loads like the others.
    const QColor copy = timeline()->thumbImage(3).pixelColor(80, 45);
    EXPECT_NEAR(copy.hue(), colourOf(3).hue(), 4);
    EXPECT_NEAR(colourSeenAt(1024 - 161).hue(), colourOf(3).hue(), 4);
}

TEST_F(TimelineTest, ClearingEmptiesTheStripAndClosesThePanels) {
    addFrames(4);
    tapThumb(2);
    tap(edit()->btnDelete);
    ASSERT_TRUE(timeline()->confirmShown());
    ASSERT_EQ(shown().size(), 4u);
    // Another film opens: the strip is empty until its thumbnails arrive.
    movra()->projectStore().selectProject(movra()->projectStore().createNewProject());
    EXPECT_TRUE(timeline()->thumbIds().empty());
    EXPECT_EQ(timeline()->frames()->rowCount(), 0);
    EXPECT_TRUE(delegates().empty()); // released
    EXPECT_EQ(timeline()->frames()->heldBytes(), 0);
    EXPECT_EQ(timeline()->frameIndex(), -1);
    EXPECT_FALSE(timeline()->editPanelShown());
    EXPECT_FALSE(timeline()->confirmShown());
    EXPECT_EQ(timeline()->scroller().totalWidth(), 0);
}

TEST_F(TimelineTest, OnlyThumbnailsNearTheWindowHoldPixelsAndAGlideShowsNoneWithout) {
    const int count = 400;
    std::vector<int> ids;
    QList<QImage> thumbs;
    for (int n = 1; n <= count; ++n) {
        QImage thumb(Movra::THMB_WIDTH, Movra::THMB_HEIGHT, QImage::Format_RGB32);
        thumb.fill(colourOf(n));
        ids.push_back(n);
        thumbs.append(thumb);
    }
    ASSERT_TRUE(movra()->film().perform(FilmOperation::addFrames(0, ids), thumbs));
    thumbs.clear(); // the strip holds the only copies
    const auto held = [this] { return rowsWithPixels(); };
    const int most = timeline()->scroller().numVisible() + 1 + 2 * MovraTimeline::DECODE_MARGIN;
    EXPECT_LE(held(), most);
    EXPECT_FALSE(timeline()->frames()->holdsPixels(0));
    EXPECT_FALSE(timeline()->frames()->jpegAt(0).isEmpty());
    EXPECT_NEAR(timeline()->thumbImage(0).pixelColor(80, 45).hue(), colourOf(1).hue(), 4);
    // Fast flicks toward the first frames: in every frame each thumbnail on show has its pixels.
    int shownWithout = 0;
    for (int flick = 0; flick < 6; ++flick) {
        QPointF p(200, STRIP_Y);
        press(p);
        for (int i = 0; i < 5; ++i) {
            p.rx() += 150;
            movra()->pointer().move(p);
            frames(1);
        }
        release(p);
        for (int i = 0; i < 400 && timeline()->scroller().isGliding(); ++i) {
            frames(1);
            for (const Shown& t : shown())
                shownWithout += !t.hasPicture;
        }
    }
    EXPECT_EQ(shownWithout, 0);
    EXPECT_GT(timeline()->offset(), -(count - 60) * MovraTimeline::PITCH); // it moved far
    EXPECT_LE(held(), most);
    // A thumbnail whose pixels were let go comes back as it was.
    const int last = count - 1;
    ASSERT_FALSE(timeline()->frames()->holdsPixels(last));
    ASSERT_TRUE(std::isnan(shownX(count)));
    const QColor colour = timeline()->thumbImage(last).pixelColor(80, 45);
    EXPECT_LE(std::abs(colour.hue() - colourOf(count).hue()), 4);
}

// Helpers of the tests that keep the view through a change of the strip.
class TimelineViewTest : public TimelineTest {
protected:
    // Each thumbnail on show with its place, in strip order.
    std::vector<std::pair<int, double>> placed() {
        std::vector<std::pair<int, double>> result;
        for (const Shown& t : shown())
            result.emplace_back(t.id, t.x);
        return result;
    }
    // A swipe of dx pixels that rests before the finger lifts, so that nothing glides.
    void swipe(double dx) {
        QPointF p(512, STRIP_Y);
        press(p);
        const int steps = int(std::ceil(std::abs(dx) / 40));
        for (int i = 0; i < steps; ++i) {
            frames(1);
            p.rx() += dx / steps;
            movra()->pointer().move(p);
        }
        frames(6);
        release(p);
    }
    void duplicate(int index) {
        tapThumb(index);
        tap(edit()->btnDuplicate);
        frames(3);
    }
    void remove(int index) {
        tapThumb(index);
        tap(edit()->btnDelete);
        tap(confirm()->btnOK);
        frames(3);
    }
    // The id of the thumbnail under the edit panel's arrow (the middle of its lower edge).
    int idUnderArrow() {
        const double arrow = edit()->x() + edit()->width() / 2;
        for (const Shown& t : shown())
            if (t.x <= arrow && arrow < t.x + Movra::THMB_WIDTH) return t.id;
        return -1;
    }
};

TEST_F(TimelineViewTest, AfterADuplicateOrADeleteTheStripRestsWhereATapLeavesIt) {
    struct Case {
        const char* what;
        int frames;
        double swipeBy; // before the change
        bool duplicates;
        int index;
        int offset; // after the change
    };
    const Case cases[] = {
        {"the third of five duplicated", 5, 0, true, 2, 1024 - 6 * 161},
        {"the fourth of seven deleted", 7, 0, false, 3, 1024 - 6 * 161},
        {"the first of twenty deleted at the left end", 20, 4000, false, 0, 0},
        // The view is kept where the strip is longer than its window.
        {"the last of twenty duplicated at the right end", 20, 0, true, 19, 1024 - 20 * 161},
        {"the fourth of twenty duplicated at the left end", 20, 4000, true, 3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        addFrames(c.frames);
        if (c.swipeBy != 0) swipe(c.swipeBy);
        if (c.duplicates)
            duplicate(c.index);
        else
            remove(c.index);
        const int count = int(timeline()->thumbIds().size());
        ASSERT_EQ(count, c.frames + (c.duplicates ? 1 : -1));
        EXPECT_EQ(timeline()->offset(), c.offset);
        const auto after = placed();
        ASSERT_FALSE(after.empty());
        // A tap on the thumbnail nearest the middle of the window does not move the strip.
        const int offset = timeline()->offset();
        const int middle = std::clamp((512 - offset) / MovraTimeline::PITCH, 0, count - 1);
        tapThumb(middle);
        EXPECT_EQ(timeline()->offset(), offset);
        EXPECT_EQ(placed(), after);
        EXPECT_EQ(timeline()->frameIndex(), middle);
        // A strip that fits its window lies as it does when the film is opened with its frames.
        if (count * MovraTimeline::PITCH <= 1024) {
            const int other = movra()->projectStore().createNewProject();
            movra()->projectStore().selectProject(other);
            frames(10);
            movra()->projectStore().selectProject(projectId);
            ASSERT_TRUE(vidora::test::waitFor([&] {
                frames(1);
                return int(timeline()->thumbIds().size()) == count;
            }));
            EXPECT_EQ(placed(), after);
        }
    }
}

TEST_F(TimelineViewTest, TheFrameThatDeleteAndDuplicateActOnIsTheOneUnderTheArrow) {
    struct Case {
        const char* what;
        bool duplicates;
    };
    for (const Case c : {Case{"delete", false}, Case{"duplicate", true}}) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        addFrames(20);
        swipe(2000);
        // A hard flick toward the first frames; the finger comes down again while the strip still
        // bounces past its end, and the release settles it back under the arrow.
        QPointF p(100, STRIP_Y);
        press(p);
        for (int i = 0; i < 5; ++i) {
            frames(1);
            p.rx() += 150;
            movra()->pointer().move(p);
        }
        release(p);
        ASSERT_TRUE(vidora::test::waitFor([&] {
            frames(1);
            return timeline()->offset() > 2 * MovraTimeline::PITCH;
        }));
        // The last thumbnail that is wholly in the window.
        const int thumb = (1024 - Movra::THMB_WIDTH - timeline()->offset()) / MovraTimeline::PITCH;
        ASSERT_GE(thumb, 0);
        const int tapped = idAt(thumb);
        ASSERT_FALSE(std::isnan(shownX(tapped)));
        const QPointF onThumb(shownX(tapped) + 80, STRIP_Y);
        press(onThumb);
        release(onThumb);
        ASSERT_EQ(timeline()->offset(), 0); // settled at the left end
        ASSERT_TRUE(timeline()->editPanelShown());
        EXPECT_EQ(timeline()->frameIndex(), thumb);
        EXPECT_EQ(idUnderArrow(), tapped);
        frames(2);
        EXPECT_EQ(idUnderArrow(), tapped);
        std::vector<int> expected = timeline()->thumbIds();
        if (c.duplicates) {
            tap(edit()->btnDuplicate);
            expected.insert(expected.begin() + thumb + 1, 21);
        } else {
            tap(edit()->btnDelete);
            tap(confirm()->btnOK);
            expected.erase(expected.begin() + thumb);
        }
        frames(3);
        EXPECT_EQ(timeline()->thumbIds(), expected);
        EXPECT_EQ(storedTimeline(), expected);
    }
}

TEST_F(TimelineTest, TheUndoButtonBringsBackWhatTheStripLostOneChangeAtATime) {
    addFrames(3);
    const QByteArray picture = bytesOf("img2.jpg");
    ButtonTouch* undo = movra()->mcMenu->btnUndo;
    ASSERT_NE(undo, nullptr);
    tapThumb(1);
    tap(edit()->btnDelete);
    tap(confirm()->btnOK);
    frames(3);
    tapThumb(0);
    tap(edit()->btnDuplicate);
    frames(3);
    ASSERT_EQ(timeline()->thumbIds(), (std::vector<int>{1, 4, 3}));
    ASSERT_TRUE(undo->isVisible());
    EXPECT_GE(undo->width(), 64);
    EXPECT_GE(undo->height(), 64); // big enough for a finger
    EXPECT_EQ(undo->title(), QStringLiteral("FORTRYD"));
    tapThumb(2);
    ASSERT_TRUE(timeline()->editPanelShown());
    tap(undo); // the copy goes, and the panel over a frame that moved closes
    EXPECT_FALSE(timeline()->editPanelShown());
    // The onion skin follows the film's new last frame behind the load screener.
    ASSERT_TRUE(vidora::test::waitFor([&] {
        frames(1);
        return !movra()->mcClickScreener->isVisible();
    }));
    EXPECT_EQ(timeline()->thumbIds(), (std::vector<int>{1, 3}));
    EXPECT_FALSE(stored("img4.jpg"));
    tap(undo); // pressed again: the deleted frame comes back in its place
    EXPECT_EQ(storedTimeline(), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(timeline()->thumbIds(), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(bytesOf("img2.jpg"), picture);
    EXPECT_TRUE(stored("thmb2.jpg"));
    EXPECT_NEAR(colourSeenAt(shownX(2)).hue(), colourOf(2).hue(), 4);
}

TEST_F(TimelineTest, AnUndoneDeleteShowsTheFrameWhereItStoodAndTheFramesAfterItStay) {
    addFrames(10); // longer than the window, resting at its right end
    const double ninthX = shownX(9), lastX = shownX(10);
    ASSERT_FALSE(std::isnan(ninthX));
    tapThumb(8);
    tap(edit()->btnDelete);
    tap(confirm()->btnOK);
    frames(3);
    ASSERT_EQ(timeline()->thumbIds().size(), 9u);
    tap(movra()->mcMenu->btnUndo);
    frames(1);
    EXPECT_NEAR(shownX(9), ninthX, 1);
    EXPECT_NEAR(shownX(10), lastX, 1);
    EXPECT_NEAR(colourSeenAt(shownX(9)).hue(), colourOf(9).hue(), 4);
}
