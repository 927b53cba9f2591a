/*
 * Runs the load queue step by step, with fetches and display frames that move only when the test
 * moves them. A request added to the queue becomes the current load, its fetch starts after a
 * frame tick, and finishing that fetch calls the request's callback and turns to the next one.
 * Pictures go through the real JPEG codec, so decoding is covered as well. When nothing is left
 * the queue drops its shield and tells its listeners.
 */
#include "features/overlays/LoadQueue.h"
#include "platform/JpegCodec.h"
#include "platform/UrlFetch.h"
#include "support/ServiceFakes.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QSignalSpy>

#include <map>

namespace {

// Fetches that end when the test says so.
class ManualFetch : public UrlFetch {
public:
    // One running fetch. The callbacks are kept here so that the test can call them whenever it
    // wants the fetch to move on.
    struct Pending {
        QString url;
        Progress progress;
        Done done;
    };
    // Tickets count up from 1 and the map is sorted by ticket, so its first entry is the oldest
    // fetch.
    int fetch(const QString& url, Progress progress, Done done) override {
        const int ticket = m_next++;
        pending.emplace(ticket, Pending{url, std::move(progress), std::move(done)});
        return ticket;
    }
    // Drops both callbacks uncalled; a ticket that is already finished or unknown changes nothing.
    void cancel(int ticket) override { pending.erase(ticket); }
    // Ends the oldest fetch with bytes (none: it fails), after a half-way progress report.
    QString finish(const QByteArray& bytes = {}) {
        if (pending.empty()) return {};
        const auto it = pending.begin();
        // Taken out of the map before a callback runs, because done may lead to a new fetch or a
        // cancel, which would change the map under the iterator.
        Pending p = std::move(it->second);
        pending.erase(it);
        // Half is an integer division, 101 bytes being reported as 50. A failing fetch reports 0
        // of 0, so the receiver has to cope with a total of zero.
        if (p.progress) p.progress(bytes.size() / 2, bytes.size());
        Result result;
        result.ok = !bytes.isEmpty();
        result.bytes = bytes;
        if (!result.ok) result.error = QStringLiteral("gone");
        p.done(result);
        // The URL tells the test which fetch was ended; it is empty when there was none.
        return p.url;
    }
    std::map<int, Pending> pending;

private:
    int m_next = 1;
};

} // namespace

class LoadQueueTest : public ::testing::Test {
protected:
    void SetUp() override {
        texts.table = {{"loader_text", "Loader: "}};
        queue.setUp(&fetch, codec);
    }
    // Encodes a plain picture with the codec that the queue is given, so the bytes can really be
    // decoded.
    QByteArray jpeg(QColor colour) {
        QImage image(32, 18, QImage::Format_RGB32);
        image.fill(colour);
        return codec.encode(image);
    }
    // Records a loaded picture as its id and a failed one as the negative id, so {1, -2} reads as
    // first loaded, second failed. Ids must therefore not be 0. The callback keeps a reference to
    // served, which has to outlive the request.
    LoadRequest picture(int id, const QString& url, std::vector<int>& served) {
        LoadRequest request;
        request.id = id;
        request.url = url;
        request.callback = [&served](LoadRequest& done) { served.push_back(done.ldr ? done.id : -done.id); };
        return request;
    }
    FakeTexts texts;
    FakeShields shields;
    ManualDisplayFrames frames;
    ManualFetch fetch;
    JpegCodec codec;
    LoadQueue queue{texts, shields, frames};
};

TEST_F(LoadQueueTest, ServesOneAtATimeInOrderEachTwoFramesAfterItsTurnCame) {
    std::vector<int> served;
    QSignalSpy started(&queue, &LoadQueue::loadStarted);
    queue.addToLoadQueue(picture(1, "file:///a.jpg", served));
    queue.addToLoadQueue(picture(2, "file:///b.jpg", served));
    EXPECT_TRUE(queue.loading());
    // The current load is not counted as waiting: of the two requests added, one is left.
    EXPECT_EQ(queue.waiting(), 1);
    EXPECT_EQ(started.count(), 1);
    EXPECT_TRUE(fetch.pending.empty()); // the indicator is drawn first
    frames.tick();
    EXPECT_EQ(fetch.pending.size(), 1u);
    EXPECT_EQ(fetch.finish(jpeg(Qt::red)), "file:///a.jpg");
    EXPECT_EQ(served, std::vector<int>{1});
    // The second load counts as started within finish(), yet its fetch waits for the next tick, as
    // the empty list below shows.
    EXPECT_EQ(started.count(), 2);
    EXPECT_TRUE(fetch.pending.empty());
    frames.tick();
    EXPECT_EQ(fetch.finish(), "file:///b.jpg"); // fails
    EXPECT_EQ(served, (std::vector<int>{1, -2}));
    EXPECT_FALSE(queue.loading());
    // An idle queue must give up its frame listener, or it would go on being called for each
    // display frame.
    EXPECT_EQ(frames.listeners(), 0);
}

TEST_F(LoadQueueTest, ShowsTheCountWaitingAndTheCurrentLoadsProgress) {
    std::vector<int> served;
    QSignalSpy bar(&queue, &LoadQueue::barWidthChanged);
    queue.addToLoadQueue(picture(1, "file:///a.jpg", served));
    EXPECT_TRUE(queue.shown());
    EXPECT_EQ(queue.loadingText(), "Loader: 0");
    queue.addToLoadQueue(picture(2, "file:///b.jpg", served));
    queue.addToLoadQueue(picture(3, "file:///c.jpg", served));
    EXPECT_EQ(queue.loadingText(), "Loader: 2");
    frames.tick();
    const QByteArray bytes = jpeg(Qt::blue);
    // This reference points into the map and is valid only until finish() removes the entry.
    auto& first = fetch.pending.begin()->second;
    first.progress(bytes.size() / 2, bytes.size());
    EXPECT_DOUBLE_EQ(queue.barWidth(), LoadQueue::BAR_WIDTH * (bytes.size() / 2) / bytes.size());
    fetch.finish(bytes);
    EXPECT_EQ(queue.loadingText(), "Loader: 1");
    EXPECT_DOUBLE_EQ(queue.barWidth(), 0); // the next one starts from nothing
    // At least one change for the progress and one for the return to zero; finish() reports
    // progress as well, so the exact number is left open.
    EXPECT_GE(bar.count(), 2);
}

TEST_F(LoadQueueTest, HoldsTheShieldWhileWorkingAndTellsEachTimeItRunsDry) {
    std::vector<int> served;
    int done = 0;
    const int handle = queue.addDoneListener([&](const MovraUtilLoadEvent& e) {
        EXPECT_EQ(e.type, MovraUtilLoadEvent::DONE);
        EXPECT_FALSE(queue.loading()); // already idle when told
        ++done;
    });
    QSignalSpy shown(&queue, &LoadQueue::shownChanged);
    for (int round = 1; round <= 2; ++round) {
        queue.addToLoadQueue(picture(round, "file:///a.jpg", served));
        EXPECT_TRUE(shields.belowDialogs);
        frames.tick();
        fetch.finish(jpeg(Qt::green));
        EXPECT_FALSE(shields.belowDialogs);
        EXPECT_FALSE(queue.shown());
        EXPECT_EQ(done, round);
    }
    // Shown and hidden once in each of the two rounds.
    EXPECT_EQ(shown.count(), 4);
    queue.removeDoneListener(handle);
    queue.removeDoneListener(handle); // harmless
    queue.addToLoadQueue(picture(3, "file:///a.jpg", served));
    frames.tick();
    fetch.finish();
    // The third request also ran the queue dry, but the listener was gone by then.
    EXPECT_EQ(done, 2);
}

TEST_F(LoadQueueTest, AModelsPictureComesBackDecodedOrAsNone) {
    std::vector<std::optional<QImage>> pictures;
    int drained = 0;
    queue.addDrainedListener([&] { ++drained; });
    queue.queuePicture("file:///a.jpg", [&](const std::optional<QImage>& p) { pictures.push_back(p); });
    queue.queuePicture("file:///b.jpg", [&](const std::optional<QImage>& p) { pictures.push_back(p); });
    frames.tick();
    fetch.finish(jpeg(Qt::red));
    frames.tick();
    // This fetch succeeds with bytes that are no JPEG. The callback must still come, with an empty
    // optional, so that the model is not left waiting.
    fetch.finish(QByteArray("not a picture"));
    ASSERT_EQ(pictures.size(), 2u);
    ASSERT_TRUE(pictures[0].has_value());
    EXPECT_EQ(pictures[0]->size(), QSize(32, 18));
    EXPECT_FALSE(pictures[1].has_value());
    // Once for both pictures: the queue was not dry between them, since the second was already
    // waiting.
    EXPECT_EQ(drained, 1);
}

TEST_F(LoadQueueTest, WithoutAFetchEveryLoadFailsAndTheQueueStillRunsDry) {
    LoadQueue offline(texts, shields, frames);
    // A null fetch is allowed; each load then ends as a failure through its callback, here -7
    // because no sound was delivered.
    offline.setUp(nullptr, codec);
    std::vector<int> served;
    LoadRequest sound;
    sound.id = 7;
    sound.typ = QStringLiteral("sound");
    sound.url = QStringLiteral("file:///a.wav");
    sound.callback = [&](LoadRequest& done) { served.push_back(done.sound ? 1 : -done.id); };
    offline.addToLoadQueue(std::move(sound));
    frames.tick();
    EXPECT_EQ(served, std::vector<int>{-7});
    EXPECT_FALSE(offline.loading());
}
