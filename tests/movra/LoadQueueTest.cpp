/*
 * Runs the load queue of a started studio on local files and on HTTP servers at the loopback
 * address. Each test queues LoadRequests whose callbacks note what arrived, steps display frames
 * until the queue reports that it is no longer loading, and compares the notes with what was
 * expected. Order, counts and the DONE event are checked as well as the content. The callbacks
 * write to locals of the test by reference, so requests have to be served before the test returns.
 */
#include "ui/StudioFixture.h"

#include "features/overlays/LoadQueue.h"
#include "global/Load.h"
#include "movra/Movra.h"
#include "platform/Clip.h"
#include "platform/JpegCodec.h"

#include <QBuffer>
#include <QImageWriter>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

class LoadQueueTest : public StudioFixture {
protected:
    void SetUp() override {
        StudioFixture::SetUp();
        startToIntro();
    }
    LoadQueue* queue() { return &movra()->loadQueue(); }
    QString text() { return queue()->loadingText(); }
    // The layout's progress bar: drawn over its track, in the same place.
    QQuickItem* progressBar() {
        std::vector<QQuickItem*> bars;
        for (QQuickItem* item : itemsOfType<QQuickItem>(view("loadQueueView")))
            if (item->y() == 42 && item->height() == 5) bars.push_back(item);
        // The two are told apart by order alone: the last match is taken for the bar, so
        // itemsOfType has to list the track before it. The count fails the test when the layout
        // moves them or puts a third item of that height there.
        EXPECT_EQ(bars.size(), 2u) << "the track and the bar";
        return bars.empty() ? nullptr : bars.back();
    }
    QString fileUrl(const QString& name, const QByteArray& bytes) {
        // The bytes are on disk before the URL is handed out, so a request made from it finds
        // them.
        writeStorageFile(name, bytes);
        return QUrl::fromLocalFile(storageDir + "/" + name).toString();
    }
    static QByteArray png(QSize size, QColor colour) {
        QImage image(size, QImage::Format_RGB32);
        image.fill(colour);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        // The format has to be named, since a buffer has no file suffix to derive it from.
        QImageWriter(&buffer, "png").write(image);
        return bytes;
    }
    bool idle() {
        // The limit turns a load that never ends into a failed assertion at the caller instead of
        // a hang.
        return framesUntil([this] { return !queue()->loading(); }, 2000);
    }
};

TEST_F(LoadQueueTest, ServesInOrderCountsDownAndSendsDoneOnce) {
    JpegCodec codec;
    QImage frame(64, 36, QImage::Format_RGB32);
    frame.fill(Qt::red);
    const QString jpeg = fileUrl("a.jpg", codec.encode(frame));
    const QString other = fileUrl("b.png", png({20, 10}, Qt::blue));
    std::vector<std::string> events;
    std::vector<QString> texts;
    std::vector<QSize> sizes;
    // DONE goes into the same list as the callbacks, so the list shows its place among them as
    // well as its number.
    queue()->addDoneListener([&](const MovraUtilLoadEvent& e) { events.push_back(e.type.toStdString()); });
    for (int id = 0; id < 3; ++id) {
        LoadRequest request;
        request.id = id;
        // Ids 0 and 2 get the 64 by 36 JPEG and id 1 the 20 by 10 PNG, so the sizes noted tell
        // whether each callback received its own picture.
        request.url = id == 1 ? other : jpeg;
        // The id is captured by value because the loop variable has moved on by the time the
        // callback runs.
        request.callback = [&, id](LoadRequest& done) {
            EXPECT_EQ(done.id, id);
            events.push_back("cb" + std::to_string(id));
            texts.push_back(text());
            sizes.push_back(done.ldr ? done.ldr->content().size() : QSize());
        };
        queue()->addToLoadQueue(request);
    }
    EXPECT_TRUE(queue()->shown());
    EXPECT_TRUE(movra()->mcClickScreener->isVisible());
    // Three requests were added but the text says 2: it counts those waiting behind the one being
    // served, so it still says 2 in the first callback and 0 in the last.
    EXPECT_EQ(text(), "Loader:2");
    ASSERT_TRUE(idle());
    EXPECT_EQ(events, (std::vector<std::string>{"cb0", "cb1", "cb2", "DONE"}));
    EXPECT_EQ(texts, (std::vector<QString>{"Loader:2", "Loader:1", "Loader:0"}));
    EXPECT_EQ(sizes, (std::vector<QSize>{{64, 36}, {20, 10}, {64, 36}}));
    EXPECT_EQ(text(), "Loader:");
    EXPECT_FALSE(queue()->shown());
    EXPECT_FALSE(movra()->mcClickScreener->isVisible());
    // Time for a second DONE to turn up; the four events are three callbacks and one DONE.
    frames(30);
    EXPECT_EQ(events.size(), 4u);
}

TEST_F(LoadQueueTest, FailuresCompleteWithNothingAndTheQueueGoesOn) {
    const QString good = fileUrl("ok.png", png({8, 8}, Qt::green));
    // This file exists and can be read, so it fails in decoding, whereas the file of id 1 was not
    // written at all.
    const QString truncated = fileUrl("bad.jpg", QByteArray("\xFF\xD8\xFF\xE0", 4) + QByteArray(40, 'x'));
    std::vector<std::pair<int, bool>> results;
    // The good picture comes after three failures and before a fourth, so a queue that stalls,
    // skips or changes the order after a failure shows up in the results.
    for (const auto& [id, url] :
         std::vector<std::pair<int, QString>>{{0, ""},
                                              {1, QUrl::fromLocalFile(storageDir + "/none.jpg").toString()},
                                              {2, truncated},
                                              {3, good},
                                              {4, "ftp://example.invalid/x.png"}}) {
        LoadRequest request;
        request.id = id;
        request.url = url;
        // The id is read from the finished request and not captured, which also checks that the
        // queue hands back the request it served.
        request.callback = [&](LoadRequest& done) { results.emplace_back(done.id, done.ldr != nullptr); };
        queue()->addToLoadQueue(request);
    }
    ASSERT_TRUE(idle());
    EXPECT_EQ(results,
              (std::vector<std::pair<int, bool>>{{0, false}, {1, false}, {2, false}, {3, true}, {4, false}}));
}

TEST_F(LoadQueueTest, ARequestAddedFromACallbackIsServedBeforeDone) {
    const QString url = fileUrl("ok.png", png({8, 8}, Qt::green));
    std::vector<std::string> events;
    int handle = queue()->addDoneListener([&](const MovraUtilLoadEvent&) { events.push_back("DONE"); });
    LoadRequest first;
    first.url = url;
    // This runs for the last request in the queue. The one added here has to keep the queue busy,
    // or DONE would come between the two.
    first.callback = [&](LoadRequest&) {
        events.push_back("first");
        LoadRequest second;
        second.url = url;
        second.callback = [&](LoadRequest&) { events.push_back("second"); };
        queue()->addToLoadQueue(second);
    };
    queue()->addToLoadQueue(first);
    ASSERT_TRUE(idle());
    EXPECT_EQ(events, (std::vector<std::string>{"first", "second", "DONE"}));
    // A listener that went hears nothing more.
    queue()->removeDoneListener(handle);
    // Queued again, first adds second once more: three events and these two make 5, and a sixth
    // would be a DONE sent to the removed listener.
    queue()->addToLoadQueue(first);
    ASSERT_TRUE(idle());
    EXPECT_EQ(events.size(), 5u);
}

TEST_F(LoadQueueTest, EachLoadWaitsForTheSecondFrameOfTheQueue) {
    int calls = 0;
    // An empty queue has to stay silent for ten frames. The listener goes before the request is
    // queued, as that one may end with a DONE.
    const int handle = queue()->addDoneListener(
        [&](const MovraUtilLoadEvent&) { ADD_FAILURE() << "no DONE without a request"; });
    frames(10);
    queue()->removeDoneListener(handle);
    LoadRequest request;
    request.url = fileUrl("ok.png", png({8, 8}, Qt::green));
    request.callback = [&](LoadRequest&) { ++calls; };
    queue()->addToLoadQueue(request);
    // Handling events without a display frame must not bring the picture: a frame has to start the
    // load.
    QCoreApplication::processEvents();
    EXPECT_EQ(calls, 0);
    frames(1); // frame 2: the load starts, and completes with the next events
    EXPECT_EQ(calls, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(calls, 1);
}

TEST_F(LoadQueueTest, SoundsAreHandedOverWhole) {
    const QByteArray wav = QByteArray("RIFF") + QByteArray(60, '\1');
    // Stays without a value until the callback runs, so a callback that never came is not mistaken
    // for empty sound data.
    std::optional<QByteArray> got;
    LoadRequest request;
    // With this typ the result is read from done.sound, as raw bytes, and not from done.ldr.
    request.typ = "sound";
    request.url = fileUrl("s.wav", wav);
    request.callback = [&](LoadRequest& done) { got = done.sound; };
    queue()->addToLoadQueue(request);
    ASSERT_TRUE(idle());
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(*got, wav);
}

// A one-shot HTTP server on loopback that answers every request with one body.
class OneReplyServer {
public:
    // No port is given, so the system picks a free one and two servers can run side by side; url()
    // asks for it afterwards. Status and body are captured by copy because the reply is sent
    // later, from the event loop.
    explicit OneReplyServer(QByteArray status, QByteArray body) {
        server.listen(QHostAddress::LocalHost);
        QObject::connect(&server, &QTcpServer::newConnection, [this, status, body] {
            QTcpSocket* socket = server.nextPendingConnection();
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, status, body] {
                // The request is read and dropped, so the path in the URL has no influence on the
                // reply.
                socket->readAll();
                socket->write("HTTP/1.1 " + status + "\r\nContent-Length: " +
                              QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
                // Qt sends what is still waiting to be written before it closes the connection, so
                // the body is not cut off.
                socket->disconnectFromHost();
            });
        });
    }
    QString url(const QString& path) const {
        return "http://127.0.0.1:" + QString::number(server.serverPort()) + path;
    }
    QTcpServer server;
};

TEST_F(LoadQueueTest, PicturesComeFromHttpWithProgress) {
    const QByteArray body = png({30, 20}, Qt::yellow);
    OneReplyServer ok("200 OK", body);
    OneReplyServer missing("404 Not Found", "no");
    std::vector<QSize> sizes;
    for (const QString& url : {ok.url("/tile.png"), missing.url("/gone.png")}) {
        LoadRequest request;
        request.url = url;
        request.callback = [&](LoadRequest& done) {
            sizes.push_back(done.ldr ? done.ldr->content().size() : QSize());
            if (done.ldr) {
                // Checked inside the callback, at the moment the picture is there: the queue's own
                // figure and the item in the layout both have to stand at full width.
                EXPECT_DOUBLE_EQ(queue()->barWidth(), LoadQueue::BAR_WIDTH);
                EXPECT_DOUBLE_EQ(progressBar()->width(), LoadQueue::BAR_WIDTH) << "the layout's bar follows";
            }
        };
        queue()->addToLoadQueue(request);
    }
    // Replies over a socket take real time, which stepped frames do not wait for, hence a far
    // higher limit than in idle().
    ASSERT_TRUE(framesUntil([this] { return !queue()->loading(); }, 100000));
    // The 404 reply has a body too, yet it has to count as a failure and bring no picture.
    EXPECT_EQ(sizes, (std::vector<QSize>{{30, 20}, QSize()}));
}
