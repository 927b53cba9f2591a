// The pure rules that stand between outside input and files, records and ffmpeg.
#include "FfmpegArguments.h"
#include "InputRules.h"
#include "MediaCheck.h"
#include "RateLimiter.h"
#include "RenderQueue.h"
#include "ServerConfig.h"
#include "TestMedia.h"
#include "VerificationCache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

TEST(InputRules, RenderFolderNamesAreOnlyWhatTheServerMakes) {
    EXPECT_TRUE(InputRules::isRenderFolder("0123456789abcdef0123456789abcdef"));
    // One rule broken at a time: empty, a path, capital letters, 31 and 33 digits, and then a
    // slash and a line break inside a name of the right length, 32.
    for (const char* bad : {"", "../../etc", "0123456789ABCDEF0123456789abcdef",
                            "0123456789abcdef0123456789abcde", "0123456789abcdef0123456789abcdef0",
                            "0123456789abcdef/123456789abcdef", "0123456789abcdef\n123456789abcdef"})
        EXPECT_FALSE(InputRules::isRenderFolder(bad)) << bad;
}

TEST(InputRules, IdsAreDecimalAndInRange) {
    EXPECT_EQ(InputRules::positiveId("1", 10), 1);
    // The upper bound is itself allowed, so 1080 passes and 1081 below does not.
    EXPECT_EQ(InputRules::positiveId("1080", 1080), 1080);
    // The whole text must be digits: signs, spaces, exponents and hex are refused. The twenty
    // nines do not fit in 64 bits and must be refused too, not wrapped round to some valid id.
    for (const char* bad :
         {"", "0", "-1", "+1", "1081", "1e3", " 1", "1 ", "0x10", "99999999999999999999", "1/../2"})
        EXPECT_FALSE(InputRules::positiveId(bad, 1080)) << bad;
}

TEST(InputRules, FilmBrowserPathsStayInside) {
    for (const char* good : {"films/a.mp4", "thumbs/stop-motion_1.jpg", "a.mp4"})
        EXPECT_TRUE(InputRules::isSafeRelativePath(good)) << good;
    // Besides steps upwards, this covers empty parts, a slash at either end, backslashes, percent
    // signs and spaces. "films/..mp4" leads nowhere else, but a part that starts with a dot is
    // refused.
    for (const char* bad :
         {"", "/etc/passwd", "../server.log", "films/../../x.mp4", "films//a.mp4", "films/", ".hidden",
          "films/..", "a\\b.mp4", "films/a.mp4%00", "films/a b.mp4", "films/..mp4"})
        EXPECT_FALSE(InputRules::isSafeRelativePath(bad)) << bad;
}

TEST(InputRules, TextsAndAddresses) {
    // The limit counts characters, not bytes: this name has 12 characters but takes 14 bytes, as Å
    // and ø take two each.
    EXPECT_TRUE(InputRules::isPlainText("Åse og Bjørn", 12));
    EXPECT_FALSE(InputRules::isPlainText("Åse og Bjørn", 11));
    EXPECT_FALSE(InputRules::isPlainText("a\tb", 10));
    EXPECT_TRUE(InputRules::isEmail("lærer@skole.dk"));
    // The two that start with a dash have the shape of an address, but a program given them as an
    // argument could read them as options.
    for (const char* bad :
         {"", "@", "a@", "@b", "a@@b", "a b@c.dk", "a@b@c", "-oQ/tmp/x@skole.dk", "--help@b"})
        EXPECT_FALSE(InputRules::isEmail(bad));
    EXPECT_EQ(InputRules::nameKey("ÆBLE Øje Åse ÄÖÜ"), "æble øje åse äöü");
    // The sign lies between Ö and Ø in Unicode, so lowering that whole range by a fixed step would
    // turn it into the division sign.
    EXPECT_EQ(InputRules::nameKey("×"), "×") << "the sign is no letter";
    // Spaces become underscores, while the ø and the exclamation mark are dropped.
    EXPECT_EQ(InputRules::fileNameFromTitle("Min første film!"), "Min_frste_film");
    // When no usable character is left the name falls back to "film", so it is never empty.
    EXPECT_EQ(InputRules::fileNameFromTitle("../../"), "film");
}

TEST(InputRules, TextIsWellFormedUtf8WithoutNul) {
    using namespace std::string_literals;
    // The last two are edges: U+D7FF, just below the surrogates, and U+10FFFF, the highest code
    // point there is.
    for (const std::string& good : {""s, "Åse"s, "a\tb\nc"s, "\xE2\x82\xAC"s, "\xF0\x9F\x8E\xAC"s,
                                    "\xED\x9F\xBF"s, "\xF4\x8F\xBF\xBF"s})
        EXPECT_TRUE(InputRules::isUtf8(good)) << good;
    struct Case {
        std::string text;
        const char* what;
    };
    // The s suffix matters for the first case: a plain literal would end at the NUL, and the bytes
    // after it would never reach the check. The overlong cases all spell a slash or another low
    // character in more bytes than needed, and F4 90 80 80 would be U+110000.
    const Case bad[] = {
        {"Ok1\0zzz"s, "NUL"},
        {"\xC3"s, "cut short"},
        {"\xC3("s, "no continuation"},
        {"\x80"s, "stray continuation"},
        {"\xC0\xAF"s, "overlong /"},
        {"\xE0\x80\xAF"s, "overlong, three"},
        {"\xF0\x80\x80\xAF"s, "overlong, four"},
        {"\xED\xA0\x80"s, "surrogate"},
        {"\xF4\x90\x80\x80"s, "past U+10FFFF"},
        {"\xF8\x88\x80\x80\x80"s, "five bytes"},
        {"\xFF"s, "never in UTF-8"},
    };
    for (const Case& c : bad) {
        EXPECT_FALSE(InputRules::isUtf8(c.text)) << c.what;
        // The limit of 100 is far above these lengths, so it is the encoding that gets them
        // refused.
        EXPECT_FALSE(InputRules::isPlainText(c.text, 100)) << c.what;
    }
    // A line break is well-formed UTF-8, so this refusal comes from the plain text rule alone.
    EXPECT_FALSE(InputRules::isPlainText("a\nb", 10)) << "plain text is one line";
}

TEST(MediaCheck, ReadsTheSizeFromTheJpegFrameHeader) {
    struct Case {
        int width, height;
    };
    for (Case c : {Case{64, 36}, Case{1024, 576}, Case{576, 1024}, Case{2048, 2048}}) {
        std::string jpeg = TestMedia::jpegs(1, c.width, c.height).front();
        EXPECT_EQ(MediaCheck::jpegSize(jpeg), (PictureSize{c.width, c.height})) << c.width << "x" << c.height;
        // An empty text means no problem. 576 x 1024 has the right numbers but swapped, and must
        // still be refused.
        EXPECT_EQ(MediaCheck::frameSizeProblem(jpeg, {1024, 576}).empty(), c.width == 1024 && c.height == 576)
            << c.width << "x" << c.height;
    }
    const std::string jpeg = TestMedia::jpegs(1, 64, 36).front();
    std::string lyingLength = jpeg;
    // The first four bytes are two markers and the next two the segment's length, high byte first,
    // so 0x7f here claims at least 32512 bytes.
    lyingLength[4] = '\x7f'; // the first segment claims to run past the end
    // The four-byte case is a start marker followed directly by an end marker: a JPEG's outline
    // with no frame header in it.
    const std::string headerless[] = {
        "",          jpeg.substr(0, 2),  jpeg.substr(0, 20), std::string("\xFF\xD8\xFF\xD9", 4),
        lyingLength, TestMedia::wav(0.1)};
    for (const std::string& body : headerless) {
        EXPECT_FALSE(MediaCheck::jpegSize(body)) << body.size() << " bytes";
        // A size that cannot be read counts as a problem too, so a caller that looks only at this
        // text also refuses such bodies.
        EXPECT_FALSE(MediaCheck::frameSizeProblem(body, {1024, 576}).empty());
    }
}

TEST(MediaCheck, RecognisesJpegAndWav) {
    std::string jpeg = TestMedia::jpegs(1, 64, 36).front();
    EXPECT_TRUE(MediaCheck::isJpeg(jpeg));
    // The first half still begins as a JPEG, so the start marker alone must not be enough.
    EXPECT_FALSE(MediaCheck::isJpeg(jpeg.substr(0, jpeg.size() / 2))) << "a cut-off JPEG";
    EXPECT_FALSE(MediaCheck::isJpeg(std::string(1000, 'x')));
    EXPECT_FALSE(MediaCheck::isJpeg(TestMedia::wav(0.1)));

    auto facts = MediaCheck::wavFacts(TestMedia::wav(2.0, 2));
    ASSERT_TRUE(facts);
    EXPECT_EQ(facts->channels, 2);
    EXPECT_EQ(facts->sampleRate, 44100);
    EXPECT_NEAR(facts->seconds, 2.0, 0.001);
    EXPECT_TRUE(MediaCheck::wavFacts(TestMedia::wav(0.5, 1)));
    EXPECT_FALSE(MediaCheck::wavFacts(jpeg));
    std::string noFormat = TestMedia::wav(0.1);
    // Bytes 12 to 15 name the format chunk, after "RIFF", the size and "WAVE". The outer header
    // stays whole, but channels and rate can no longer be found.
    noFormat.replace(12, 4, "junk");
    EXPECT_FALSE(MediaCheck::wavFacts(noFormat));
    // 30 bytes end in the middle of the format chunk, so its fields must not be read past the end.
    EXPECT_FALSE(MediaCheck::wavFacts(TestMedia::wav(0.1).substr(0, 30)));
}

TEST(FfmpegArguments, MakeAPlayableFilmOfExactLength) {
    RenderInput input{"ffmpeg", "dir/frames/%d.jpg", 1080, 12, "dir/sound.wav", "dir/film.mp4"};
    auto args = FfmpegArguments::build(input);
    // Gives the argument that follows a flag, or an empty text when the flag is absent or comes
    // last. It looks in args by reference.
    auto after = [&](const std::string& flag) {
        auto found = std::find(args.begin(), args.end(), flag);
        return found == args.end() || found + 1 == args.end() ? std::string() : *(found + 1);
    };
    EXPECT_EQ(args.front(), "ffmpeg");
    EXPECT_EQ(after("-framerate"), "12");
    EXPECT_EQ(after("-c:v"), "libx264");
    EXPECT_EQ(after("-pix_fmt"), "yuv420p");
    EXPECT_EQ(after("-c:a"), "aac");
    EXPECT_EQ(after("-movflags"), "+faststart");
    // 1080 frames at 12 a second are exactly 90 seconds. The length is stated so that it follows
    // from the frames and not from the sound.
    EXPECT_EQ(after("-t"), "90.000000");
    EXPECT_EQ(args.back(), "dir/film.mp4");
    EXPECT_EQ(FfmpegArguments::durationText(10, 6), "1.666667");
    // Without a sound file the film still gets a sound track, made from a source of silence.
    input.soundPath.clear();
    args = FfmpegArguments::build(input);
    EXPECT_NE(std::find(args.begin(), args.end(), "anullsrc=r=44100:cl=stereo"), args.end());
}

TEST(FfmpegArguments, PiecesEncodeAsTheFilmAndMuxByCopyAtTheFilmsRate) {
    auto valueAfter = [](const std::vector<std::string>& args, const std::string& flag) {
        auto found = std::find(args.begin(), args.end(), flag);
        return found == args.end() || found + 1 == args.end() ? std::string() : *(found + 1);
    };
    // The command that makes a film in one go is the yardstick for the pieces below.
    auto full = FfmpegArguments::build({"ffmpeg", "f/%d.jpg", 24, 6, "s.wav", "film.mp4"});
    auto frames = FfmpegArguments::framesEncoder("ffmpeg", "pieces/frames.mp4");
    // The pieces are later copied into the film without encoding, so a setting changed in only one
    // of the two commands would give films that differ by the way they were made.
    for (const char* flag : {"-vf", "-preset", "-crf", "-pix_fmt"})
        EXPECT_EQ(valueAfter(frames, flag), valueAfter(full, flag)) << flag;
    // The frames come in on standard input, not from numbered files.
    EXPECT_EQ(valueAfter(frames, "-i"), "pipe:0");
    EXPECT_EQ(frames.back(), "pieces/frames.mp4");
    EXPECT_EQ(valueAfter(frames, "-threads"), "") << "x264's own count unless told";
    auto capped =
        FfmpegArguments::framesEncoder("ffmpeg", "pieces/frames.mp4", FfmpegArguments::segmentThreads(15));
    // x264 by itself takes one and a half threads for each processor, which would be 22 for 15, so
    // the cap of 8 applies. For 2 it gives 3, which is under the cap.
    EXPECT_EQ(valueAfter(capped, "-threads"), "8");
    // The flag and its value are both taken out, and then the whole lists are compared, so any
    // other difference would show.
    capped.erase(std::find(capped.begin(), capped.end(), "-threads"),
                 std::find(capped.begin(), capped.end(), "-threads") + 2);
    EXPECT_EQ(capped, frames) << "otherwise the same encoding";
    EXPECT_EQ(FfmpegArguments::segmentThreads(2), 3) << "x264's own count on a small machine";
    auto sound = FfmpegArguments::soundEncoder("ffmpeg", "s.wav", "pieces/sound-1.m4a");
    for (const char* flag : {"-c:a", "-b:a", "-ar"})
        EXPECT_EQ(valueAfter(sound, flag), valueAfter(full, flag)) << flag;

    MuxInput input{"ffmpeg", "pieces/frames.ffconcat", 24, 6, "pieces/sound-1.m4a", true, "film.mp4.part"};
    auto copied = FfmpegArguments::mux(input);
    EXPECT_EQ(valueAfter(copied, "-f"), "concat") << "the segments one after the other";
    // The format stands directly before the input, where ffmpeg applies it to reading. After the
    // input it would describe the output instead.
    EXPECT_EQ(valueAfter(copied, "concat"), "-i");
    EXPECT_EQ(valueAfter(copied, "-i"), "pieces/frames.ffconcat");
    EXPECT_EQ(valueAfter(copied, "-c:v"), "copy");
    EXPECT_EQ(valueAfter(copied, "-c:a"), "copy");
    // The pieces are encoded at 12 frames a second and this film plays at 6, so all times are
    // multiplied by 12/6: the frame at 1/12 s moves to 1/6 s. H.264 counts two ticks for each
    // frame, hence a tick rate of 12 for 6 frames a second.
    EXPECT_EQ(valueAfter(copied, "-bsf:v"),
              "setts=pts=PTS*12/6:dts=DTS*12/6:duration=DURATION*12/6,h264_metadata=tick_rate=12");
    EXPECT_EQ(valueAfter(copied, "-t"), "4.000000") << "the sound is cut to the film";
    EXPECT_EQ(valueAfter(copied, "-movflags"), "+faststart");
    EXPECT_EQ(copied.back(), "film.mp4.part");
    // A sound that is not encoded yet cannot be copied. It is encoded here and padded with silence
    // to the film's length: 24 frames at 6 a second, 4 seconds.
    input.sound = "s.wav";
    input.soundIsEncoded = false;
    auto padded = FfmpegArguments::mux(input);
    EXPECT_EQ(valueAfter(padded, "-c:a"), "aac");
    EXPECT_EQ(valueAfter(padded, "-af"), "apad=whole_dur=4.000000");
    input.sound.clear();
    auto silent = FfmpegArguments::mux(input);
    EXPECT_NE(std::find(silent.begin(), silent.end(), "anullsrc=r=44100:cl=stereo"), silent.end());

    // Each segment but the last states its length, whole seconds of the piece rate.
    EXPECT_EQ(FfmpegArguments::segmentList({"frames-0.mp4", "frames-1.mp4", "frames-2.mp4"}, 48),
              "ffconcat version 1.0\nfile frames-0.mp4\nduration 4\nfile frames-1.mp4\nduration 4\n"
              "file frames-2.mp4\n");
    // A single segment is also the last one, so its length is left out.
    EXPECT_EQ(FfmpegArguments::segmentList({"frames-0.mp4"}, 12),
              "ffconcat version 1.0\nfile frames-0.mp4\n");

    // Exact does not mean dividing the piece rate of 12: 5, 7 and 16 pass, while 25 and 32 below
    // do not.
    for (int fps : {1, 2, 3, 4, 5, 6, 7, 12, 16, 24, 30, 60})
        EXPECT_TRUE(FfmpegArguments::exactRate(fps)) << fps;
    for (int fps : {0, 17, 25, 32, 59})
        EXPECT_FALSE(FfmpegArguments::exactRate(fps)) << fps;
}

TEST(RateLimiter, CountsWithinItsWindow) {
    RateLimiter limiter(3, 60);
    // Three are allowed in 60 seconds, so the third record is still accepted and only the next
    // request is refused.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(limiter.record("anna", 1000));
    EXPECT_FALSE(limiter.allowed("anna", 1000));
    EXPECT_TRUE(limiter.allowed("bo", 1000)) << "other keys are not affected";
    // A record exactly 60 seconds old no longer counts: the window's far end is not part of it.
    EXPECT_TRUE(limiter.allowed("anna", 1060)) << "the window has passed";
    limiter.record("anna", 1060);
    limiter.clear("anna");
    EXPECT_TRUE(limiter.allowed("anna", 1060));
}

TEST(VerificationCache, ExpiresWhenIdleAndAtItsMaximum) {
    // At most 100 between uses and 250 in all since the key was remembered.
    VerificationCache cache(100, 250);
    cache.remember("k", 0);
    EXPECT_TRUE(cache.check("k", 90));
    // 180 after being remembered but only 90 after the last check, so a successful check must
    // start the idle time again.
    EXPECT_TRUE(cache.check("k", 180));
    // Only 80 have passed since the last check, but 260 since the key was remembered, and use does
    // not stretch that limit.
    EXPECT_FALSE(cache.check("k", 260)) << "older than the maximum";
    cache.remember("k", 1000);
    EXPECT_FALSE(cache.check("k", 1101)) << "idle too long";
    EXPECT_FALSE(cache.check("other", 1000));
}

TEST(RenderQueue, RunsAtMostItsWorkersAndRefusesBeyondTheQueue) {
    // One worker and one waiting place, so the third job is the first that does not fit.
    RenderQueue queue(1, 1);
    std::mutex mutex;
    std::condition_variable changed;
    bool release = false;
    int running = 0, finished = 0;
    // Each job stays on its worker until the test sets release, which makes the queue's state
    // certain while the test submits more. Waiting gives up the mutex, so the test can go on
    // meanwhile.
    auto job = [&] {
        std::unique_lock lock(mutex);
        ++running;
        changed.notify_all();
        changed.wait(lock, [&] { return release; });
        ++finished;
        changed.notify_all();
    };
    ASSERT_TRUE(queue.submit(job));
    {
        std::unique_lock lock(mutex);
        // The first job must have started before the next is submitted. Until then it could still
        // hold the only waiting place, and the second would be refused.
        ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(10), [&] { return running == 1; }));
    }
    EXPECT_TRUE(queue.submit(job)) << "one may wait";
    EXPECT_FALSE(queue.submit(job)) << "the second waiting job is refused";
    {
        std::unique_lock lock(mutex);
        release = true;
        changed.notify_all();
        ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(10), [&] { return finished == 2; }));
        // This count only goes up, so 2 shows that the waiting job ran and the refused one did
        // not.
        EXPECT_EQ(running, 2);
    }
}

TEST(RenderQueue, StartsNowOnlyOnAnIdleWorkerWithNothingWaiting) {
    std::mutex mutex;
    std::condition_variable changed;
    bool release = false;
    int running = 0;
    // Made after what its jobs use, so that it ends (and its waiting job runs) before they go.
    RenderQueue queue(2, 4);
    // Unlike in the test above, a job counts itself out when it ends, so running is the number of
    // jobs on workers at this moment.
    auto job = [&] {
        std::unique_lock lock(mutex);
        ++running;
        changed.notify_all();
        changed.wait(lock, [&] { return release; });
        --running;
        changed.notify_all();
    };
    auto waitFor = [&](int count) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(10), [&] { return running == count; });
    };
    ASSERT_TRUE(queue.submit(job));
    // With one job known to be running, exactly one of the two workers is free for startNow.
    ASSERT_TRUE(waitFor(1));
    // A worker counts as idle once it waits for work; a refused job is not kept, so try again.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    bool started = false;
    while (!(started = queue.startNow(job)) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    EXPECT_TRUE(started) << "the second worker is idle";
    // The promise counts from the moment startNow says yes, even if the worker has not yet picked
    // up the job.
    EXPECT_FALSE(queue.startNow(job)) << "that worker is promised already";
    ASSERT_TRUE(waitFor(2));
    EXPECT_FALSE(queue.startNow(job)) << "no worker is idle";
    EXPECT_TRUE(queue.submit(job)) << "a render still may wait";
    // Still refused, now with both workers busy and a job waiting as well.
    EXPECT_FALSE(queue.startNow(job));
    {
        // Set under the mutex, so that no job can test release, miss the change and then sleep
        // through the notification.
        std::lock_guard lock(mutex);
        release = true;
    }
    changed.notify_all();
    ASSERT_TRUE(waitFor(0));

    RenderQueue none(0, 0); // no encoder helpers
    EXPECT_FALSE(none.startNow(job));
}

TEST(ServerConfig, FlagsWinOverEnvironmentAndHelpNamesEveryOption) {
    ServerConfig config;
    // The result is an error text, empty when all went well. Both ways of writing a flag are used,
    // and the port is given twice so that 9000 must win over 8000. The mail command has no flag
    // here, so the environment decides.
    auto error =
        ServerConfig::parse(config, {"--port", "9000", "--data=/srv/vidora", "--public-url", "https://x.dk/"},
                            {{"VIDORA_PORT", "8000"}, {"VIDORA_MAIL_COMMAND", "sendmail -i"}});
    ASSERT_FALSE(error) << *error;
    EXPECT_EQ(config.port, 9000);
    EXPECT_EQ(config.dataDir, "/srv/vidora");
    EXPECT_EQ(config.mailCommand, "sendmail -i");
    // The slash at the end is dropped, so that a path starting with one can be added without
    // doubling it.
    EXPECT_EQ(config.baseUrl(), "https://x.dk");
    EXPECT_EQ(config.bind, "127.0.0.1");

    ServerConfig other;
    // The highest port is 65535. Data is given, so the port is the only thing to refuse.
    EXPECT_TRUE(ServerConfig::parse(other, {"--port", "99999", "--data", "d"}, {}));
    EXPECT_TRUE(ServerConfig::parse(other, {"--nonsense"}, {}));
    EXPECT_TRUE(ServerConfig::parse(other, {}, {})) << "--data is required";

    std::string help = ServerConfig::helpText();
    for (const char* flag : {"--port", "--bind", "--data", "--content", "--public-url", "--mail-command",
                             "--encoder-idle", "--encoder-helpers", "--encoder-segment", "VIDORA_PORT",
                             "VIDORA_MAIL_COMMAND", "VIDORA_ENCODER_IDLE", "VIDORA_ENCODER_HELPERS"})
        EXPECT_NE(help.find(flag), std::string::npos) << flag;

    ServerConfig encoders;
    // Read before any parsing, so these are the defaults.
    EXPECT_EQ(encoders.encoderHelpers, 4);
    EXPECT_EQ(encoders.encoderSegment, 96);
    // The flag is 0 on purpose: a given zero must count as a choice and not as "not set", which
    // would let the environment's 9 through.
    EXPECT_FALSE(ServerConfig::parse(encoders,
                                     {"--data", "d", "--encoder-helpers", "0", "--encoder-segment", "24"},
                                     {{"VIDORA_ENCODER_HELPERS", "9"}}));
    EXPECT_EQ(encoders.encoderHelpers, 0) << "a flag wins";
    EXPECT_EQ(encoders.encoderSegment, 24);
    // A segment must be whole seconds at 12 frames each: 13 and 30 are not, and 0 holds nothing.
    // 1092 is a whole 91 seconds, more than the 90 a film may last.
    for (const char* segment : {"0", "13", "30", "1092"})
        EXPECT_TRUE(ServerConfig::parse(encoders, {"--data", "d", "--encoder-segment", segment}, {}))
            << segment;
    EXPECT_TRUE(ServerConfig::parse(encoders, {"--data", "d", "--encoder-helpers", "65"}, {}));
}
