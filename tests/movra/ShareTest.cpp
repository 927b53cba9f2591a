/*
 * Checks the two ways a film is made ready for a server: the timeline text built from frame ids,
 * rate and sound ids, and the chain of requests that renders a video. In that chain each reply
 * triggers the next request: a folder is asked for, the sound is sent, then the images one by one,
 * and last the render order. The folder named in the first reply runs through all later requests,
 * which is how the test tells two runs apart. No reply comes by itself; the test hands over each
 * one.
 */
#include "ui/StudioFixture.h"

#include "features/overlays/WaitOverlay.h"
#include "global/ButtonTouch.h"
#include "movra/Movra.h"
#include "movra/MovraMenu.h"
#include "movra/MovraRenderVideo.h"
#include "movra/OnlineTimeline.h"

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

TEST(OnlineTimeline, RepeatsEachFrameToTwelveFramesPerSecond) {
    struct Case {
        int fps;
        int frames;
        int entries;
        int repeat;
    };
    // An entry lasts a twelfth of a second, so a frame is repeated 12 / fps times: 10 frames at 4
    // per second give 30 entries, three for each id.
    const std::vector<Case> cases = {
        {12, 10, 10, 1},
        {6, 10, 20, 2},
        {4, 10, 30, 3},
        {3, 10, 40, 4},
        {2, 10, 60, 6},
        {1, 10, 120, 12},
        // At most 2 160 entries and then one more: the array stops at 2 161.
        {1, 1080, 2161, 12},
        {12, 1080, 1080, 1},
        {6, 1080, 2160, 2},
        {12, 0, 0, 1},
    };
    for (const Case& c : cases) {
        QJsonArray ids;
        for (int i = 0; i < c.frames; ++i)
            ids.append(100 + i);
        // Both sound ids are 0, which must leave snd0 and snd1 as empty arrays and not as entries
        // with ID 0.
        const QByteArray text = OnlineTimeline::build(ids, c.fps, 0, 0);
        EXPECT_FALSE(text.contains(' ') || text.contains('\n'));
        const QJsonObject timeline = QJsonDocument::fromJson(text).object();
        const QJsonArray img = timeline.value("img").toArray();
        ASSERT_EQ(img.size(), c.entries) << c.fps << " " << c.frames;
        for (int i = 0; i < img.size(); ++i) {
            const QJsonObject entry = img.at(i).toObject();
            // Integer division groups the entries: with a repeat of 3, entry 7 has id 102. In the
            // capped case the last entry, 2 160, has id 280, so the film is cut after its 181st
            // frame begins.
            ASSERT_EQ(entry.value("ID").toInt(), 100 + i / c.repeat) << i;
            ASSERT_EQ(entry.value("thumb"), QJsonObject());
            ASSERT_EQ(entry.value("node"), QJsonObject());
        }
        EXPECT_EQ(timeline.value("snd0").toArray().size(), 0);
        EXPECT_EQ(timeline.value("snd1").toArray().size(), 0);
    }
    // The third argument goes to snd0 as a user sound, the fourth to snd1 as a system sound.
    // Parsed objects are compared, so the order of the keys in the text does not matter.
    const QJsonObject both = QJsonDocument::fromJson(OnlineTimeline::build({7}, 12, 41, 188)).object();
    EXPECT_EQ(
        both.value("snd0").toArray(),
        (QJsonArray{QJsonObject{{"type", "usr_sound"}, {"volume", 1}, {"node", QJsonObject()}, {"ID", 41}}}));
    EXPECT_EQ(both.value("snd1").toArray(),
              (QJsonArray{
                  QJsonObject{{"type", "sys_sound"}, {"volume", 1}, {"node", QJsonObject()}, {"ID", 188}}}));
}

// Server rendering on the recording client: the test answers each request by hand.
class RenderRunTest : public StudioFixture {
protected:
    void SetUp() override {
        StudioFixture::SetUp();
        startToIntro();
        movra()->projectStore().selectProject(
            movra()->projectStore().createNewProject(QStringLiteral("Ko"), 4));
        // A failed ASSERT in SetUp keeps the test body from running on a half-opened project.
        ASSERT_TRUE(framesUntil([this] { return movra()->currentPage() == Movra::Page::App; }, 400));
        frames(30);
        for (int i = 0; i < 3; ++i) {
            QImage frame(Movra::CAMERA_WIDTH, Movra::CAMERA_HEIGHT, QImage::Format_RGB32);
            frame.fill(QColor::fromHsv(i * 90, 200, 200));
            // The order matters: an id is reserved, its pictures are saved, and only then does the
            // timeline refer to it.
            const int id = movra()->projectStore().getNewImgID();
            ASSERT_TRUE(movra()->projectStore().saveJpegs(
                id, frame.scaled(Movra::THMB_WIDTH, Movra::THMB_HEIGHT), frame));
            ASSERT_TRUE(movra()->projectStore().addNewImageID(id));
        }
    }
    MovraRenderVideo* render() { return movra()->mcRender; }
    // The requests of the render screen (the console's log posts aside), as sent.
    std::vector<std::size_t> renderRequests() {
        // Positions in the full request list, not in the filtered one, so they can be passed
        // straight to sent() and answer().
        std::vector<std::size_t> found;
        for (std::size_t i = 0; i < http.requests().size(); ++i)
            if (http.requests()[i].ticket) found.push_back(i);
        return found;
    }
    QByteArray sent(std::size_t index) {
        const auto& r = http.requests()[index];
        // Only a form body is appended. For an upload the text ends with a space after the URL, so
        // such a request is checked with contains(), not endsWith().
        return r.sent.url.toEncoded() + " " +
               (r.sent.contentType.startsWith("application/x-www") ? r.sent.body : "");
    }
    // The follow-up request is already listed when this returns, so the test calls
    // renderRequests() again after each answer.
    void answer(std::size_t index, const QByteArray& body) { http.complete(index, {true, 200, body, {}}); }
};

TEST_F(RenderRunTest, ALateReplyOfACancelledRunIsNotTakenForTheNewOne) {
    movra()->mcMenu->clickRender();
    ASSERT_TRUE(render()->isVisible());
    render()->clickOK();
    auto requests = renderRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_TRUE(sent(requests[0]).endsWith("name=apprender&action=apptmp_project"));
    answer(requests[0], R"({"success":true,"folder":"aaaa"})");
    requests = renderRequests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_TRUE(sent(requests[1]).contains("?name=apprender&action=apptmp_sound&folder=aaaa"));
    EXPECT_EQ(http.requests()[requests[1]].sent.contentType, "application/octet-stream");
    EXPECT_TRUE(http.requests()[requests[1]].sent.body.startsWith("RIFF"));
    answer(requests[1], R"({"success":true})");
    requests = renderRequests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_TRUE(sent(requests[2]).contains("action=apptmp_imagesave&imgNum=1&folder=aaaa"));
    // Left open on purpose: its reply is given after the run has been cancelled.
    const std::size_t lateFrame = requests[2];

    render()->clickCancel();
    EXPECT_FALSE(render()->isVisible());
    EXPECT_FALSE(movra()->waitOverlay().shown());
    movra()->mcMenu->clickRender();
    EXPECT_EQ(render()->progressText(), "");
    // A reply of the cancelled run before the new one has begun: the screen stays at "start".
    answer(lateFrame, R"({"success":true,"imgNum":1})");
    // Still three: the late reply has not caused a request for the second image.
    EXPECT_EQ(renderRequests().size(), 3u);
    EXPECT_EQ(render()->progressText(), "");
    EXPECT_EQ(render()->renderProject().status, "start");
    render()->clickOK();
    requests = renderRequests();
    ASSERT_EQ(requests.size(), 4u);
    const QString start = render()->progressText();

    // Nothing of the first run moves the second.
    EXPECT_EQ(render()->progressText(), start);
    EXPECT_EQ(render()->renderProject().imgIndex, 0);

    // A different folder from the first run's "aaaa", so a mix-up would show in the URLs below.
    answer(requests[3], R"({"success":true,"folder":"bbbb"})");
    answer(renderRequests().back(), R"({"success":true})");
    // The reply for image n sends image n + 1; the third reply sends the render order instead.
    for (int n = 1; n <= 3; ++n) {
        requests = renderRequests();
        EXPECT_TRUE(sent(requests.back()).contains(QString("imgNum=%1&folder=bbbb").arg(n).toUtf8())) << n;
        answer(requests.back(), R"({"success":true})");
        // After the third reply the text has already moved on to rendering, so "3/3" cannot be
        // seen here.
        if (n < 3) {
            EXPECT_EQ(render()->progressText(),
                      movra()->localText().getTekst("server_render_status_image") + QString(" %1/3").arg(n));
        }
    }
    EXPECT_EQ(render()->progressText(), movra()->localText().getTekst("server_render_status_rendering"));
    requests = renderRequests();
    // The rate given to createNewProject() in SetUp, not the twelve per second of the online
    // timeline.
    EXPECT_TRUE(sent(requests.back()).endsWith("name=apprender&action=apptmp_render&fps=4&folder=bbbb"))
        << "the film's own rate";
    answer(requests.back(), R"({"success":true,"mp4":"x"})");
    EXPECT_EQ(render()->renderProject().status, "done");
    EXPECT_EQ(render()->renderProject().folder, "bbbb");
}
