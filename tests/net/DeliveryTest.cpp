// The transport's promise: the bytes asked for, once and in order, whatever the client and the server do.
#include <atomic>
#include <limits>
#include <thread>

#include "LibcurlEntries.h"
#include "TransportFixture.h"

namespace nettest {
namespace {

class Delivery : public TransportFixture {
protected:
    // Members are initialised before this body runs, so resource already has its bytes.
    Delivery() { origin.Serve("/a", resource); }

    std::string Gzip(const std::string& bytes)
    {
        device.Write("/plain", bytes);
        return RunCommand("gzip -c " + device.PathOf("/plain"));
    }

    void AnswerPartial(const std::string& contentRange, const std::string& body)
    {
        // Captured by copy, because the answer is given on a later request, when the arguments may
        // be gone.
        Answer([=](Response& response) {
            response.status = 206;
            response.SetBody(body);
            if (!contentRange.empty()) response.headers.emplace("content-range", contentRange);
        });
    }

    // Random bytes make a shifted, repeated or lost piece show up in a comparison.
    const std::string resource = RandomBytes(300'000);
    const std::string url = origin.Url("/a");
};

TEST_F(Delivery, LargeBodiesSurviveRandomRefusalsPausesAndResumes)
{
    const std::string large = RandomBytes(6'000'000);
    Origin secure(Origin::Scheme::Https);
    device.Write("/ca.pem", secure.CertificatePem());
    curl->SetCertificateInfo(device.PathOf("/ca.pem"));
    secure.Serve("/plain", large);
    origin.SetHook([large, zipped = Gzip(large)](const Request& request, Response& response) {
        if (request.path == "/moved") return response.Redirect("/plain");
        response.SetBody(request.path == "/zipped" ? zipped : large);
        response.chunked = request.path == "/chunked";
        if (request.path == "/zipped") response.headers.emplace("Content-Encoding", "gzip");
    });
    // One offer in four is refused and about one in fifty pauses, in which case the bytes may
    // still be taken. The seeds are fixed, but the timing of the threads is not.
    OnOffer([this, random = std::mt19937(1)](UnitObject* unit) mutable {
        if (random() % 50 == 0) curl->Pause(unit);
        return random() % 4 != 0;
    });

    std::vector<UnitObject*> units;
    for (const char* path : {"/plain", "/chunked", "/zipped", "/moved"}) units.push_back(Start(origin.Url(path)));
    units.push_back(Start(secure.Url("/plain")));

    std::atomic<bool> done{false};
    const auto meddle = [&](unsigned seed) {
        for (std::mt19937 random(seed); !done; std::this_thread::sleep_for(300us)) {
            UnitObject* unit = units[random() % units.size()];
            // Two resumes for each pause on average, so that nothing stays paused; the pauses made
            // inside the callback rely on these resumes too.
            random() % 3 == 0 ? curl->Pause(unit) : curl->Resume(unit);
            EXPECT_LE(curl->GetPos(unit), large.size());
        }
    };
    std::thread first(meddle, 2);
    std::thread second(meddle, 3);
    for (size_t i = 0; i < units.size(); ++i) {
        const Fetched fetched = Finish();
        EXPECT_EQ(fetched.code, kErrNone);
        EXPECT_TRUE(fetched.body == large);
    }
    // Only now, since a transfer that is paused late still needs a resume to finish.
    done = true;
    first.join();
    second.join();
}

// While the client refuses and pauses inside its callbacks and other threads pause, resume, start and end transfers,
// libcurl is only ever entered by one thread at a time.
TEST_F(Delivery, NoTwoThreadsAreInsideLibcurlTogether)
{
    const std::string large = RandomBytes(2'000'000);
    origin.SetHook([large](const Request& request, Response& response) {
        if (request.path == "/a") return;
        response.SetBody(large);
        response.chunked = request.path == "/chunked";
    });
    const LibcurlEntries entries;
    std::vector<UnitObject*> units;
    for (const char* path : {"/plain", "/chunked"}) units.push_back(Start(origin.Url(path)));
    // Only the large transfers are paused, since only they are resumed.
    OnOffer([&, random = std::mt19937(4)](UnitObject* unit) mutable {
        // units no longer changes once this callback is set, so the callback may read it without a
        // lock.
        const bool isLarge = unit == units.front() || unit == units.back();
        if (isLarge && random() % 50 == 0) curl->Pause(unit);
        return random() % 4 != 0;
    });

    std::atomic<bool> done{false};
    std::thread meddler([&] {
        for (std::mt19937 random(5); !done; std::this_thread::sleep_for(300us)) {
            UnitObject* unit = units[random() % units.size()];
            random() % 3 == 0 ? curl->Pause(unit) : curl->Resume(unit);
        }
    });
    for (int i = 0; i < 10; ++i) {
        UnitObject* small = nullptr;
        EXPECT_EQ(TryStart(url, small), kErrNone);
        if (small) {
            // Ended here and not through Finish, so the loop below meets only the large transfers.
            EXPECT_EQ(curl->EndDownload(small), kErrNone);
        }
    }
    for (size_t i = 0; i < units.size(); ++i) EXPECT_TRUE(Finish().body == large);
    done = true;
    meddler.join();
    EXPECT_EQ(entries.MostThreadsAtOnce(), 1);
}

TEST_F(Delivery, BytesThatWaitAreDeliveredBeforeTheTransferCompletesWellOrBadly)
{
    origin.Serve("/small", "0123456789");
    // Eleven lies beyond the ten bytes, so that answer is complete; six cuts the body to "012345"
    // and ends in kErrRetry.
    for (const auto& [cutAfter, code] : {std::pair{11, kErrNone}, {6, kErrRetry}}) {
        Answer([cut = cutAfter](Response& response) { response.cutAfter = cut; });
        std::atomic<int> offers{0};
        // Never true: it refuses while counting, and a count above 3 shows that refused bytes are
        // offered again.
        OnOffer([&](UnitObject*) { return ++offers < 0; });
        UnitObject* unit = Start(origin.Url("/small"));
        ASSERT_TRUE(WaitUntil([&] { return offers > 3; }));

        EXPECT_TRUE(curl->Pause(unit));
        // The client would take the bytes now, so only the pause holds them back, and until Resume
        // the transfer may not complete. Replacing the callback also drops its reference to
        // offers, which dies with this round.
        OnOffer({});
        std::this_thread::sleep_for(50ms);
        EXPECT_EQ(Completed(), nullptr);
        EXPECT_EQ(curl->GetPos(unit), 0u);

        EXPECT_TRUE(curl->Resume(unit));
        const Fetched fetched = Finish();
        EXPECT_EQ(fetched.code, code);
        EXPECT_EQ(fetched.body, std::string("0123456789").substr(0, cutAfter));
    }
}

TEST_F(Delivery, ARangeGivesTheSameBytesWhetherTheServerHonoursItOrNot)
{
    const struct {
        const char* range;
        // The expected piece of resource: 299990-400000 is clipped to its 300000 bytes and leaves
        // 10. The empty cases give 0 as first, not 400000, because substr throws for a position
        // beyond the end.
        size_t first, size;
    } cases[] = {{"0-0", 0, 1},
                 {"100000-199999", 100000, 100000},
                 {"250000-", 250000, 50000},
                 {"299990-400000", 299990, 10},
                 {"300000-", 0, 0},
                 {"400000-400100", 0, 0}};
    for (const auto& [ignore, chunked] : {std::pair{false, false}, {false, true}, {true, false}, {true, true}}) {
        Answer([ignoreRange = ignore, inChunks = chunked](Response& response) {
            response.ignoreRange = ignoreRange;
            response.chunked = inChunks;
        });
        for (const auto& [range, first, size] : cases) {
            SCOPED_TRACE(testing::Message() << range << " ignored " << ignore << " chunked " << chunked);
            const Fetched fetched = Fetch({url, range});
            EXPECT_TRUE(fetched.body == resource.substr(first, size));
            // A range past the end is reported as kErrRetry with status 416, even when the server
            // ignores the range.
            EXPECT_EQ(fetched.code, size ? kErrNone : kErrRetry);
            EXPECT_EQ(fetched.status, !size ? 416 : ignore ? 200 : 206);

            // Content-Range announces the size when the range is honoured, and Content-Length when
            // the body is not chunked. An ignored range in a chunked body has neither; the length
            // is then known only if the body was read to its end, as for 250000- (250000 + 50000 =
            // 300000) but not for 100000-199999.
            const bool announced = !ignore || !chunked;
            const bool readToEnd = !size || first + size == resource.size();
            EXPECT_EQ(fetched.total, announced ? size : 0);
            EXPECT_EQ(fetched.resourceLength, announced || readToEnd ? 300'000 : kUnknownLength);
        }
    }
}

TEST_F(Delivery, AnIgnoredRangeEndsAtItsLastByteWithoutWaitingForTheRest)
{
    Answer([](Response& response) {
        response.ignoreRange = true;
        // The server halts just after byte 199, the last one asked for, so a client that waited
        // for more would not return with kErrNone.
        response.stallAfter = 200;
    });
    SetTimeout(0);
    const Fetched fetched = Fetch({url, "100-199"});
    EXPECT_EQ(fetched.code, kErrNone);
    EXPECT_EQ(fetched.body, resource.substr(100, 100));
}

TEST_F(Delivery, AnotherRangeThanAskedNeverYieldsWrongBytes)
{
    // Bytes 4 to 6 are asked for. An answer that starts earlier is trimmed: 2-9 loses 23 in front
    // and 789 behind. One that ends too soon keeps what fits and gives kErrRetry. A start at 5
    // leaves a gap and is an error, as are a number too large for 64 bits and a missing header.
    const struct {
        const char* contentRange;
        const char* sent;
        const char* taken;
        int code;
    } cases[] = {
        {"bytes 2-9/10", "23456789", "456", kErrNone},
        {"bytes=4-6/*", "456", "456", kErrNone},
        {"bytes 4-5/10", "45", "45", kErrRetry},
        {"bytes 0-1/10", "01", "", kErrRetry},
        {"bytes 5-6/10", "56", "", kErrRecv},
        {"bytes 99999999999999999999-6/10", "456", "", kErrRecv},
        {"", "456", "", kErrRecv},
    };
    for (const auto& [contentRange, sent, taken, code] : cases) {
        SCOPED_TRACE(contentRange);
        AnswerPartial(contentRange, sent);
        const Fetched fetched = Fetch({url, "4-6"});
        EXPECT_EQ(fetched.body, taken);
        EXPECT_EQ(fetched.code, code);
    }
}

TEST_F(Delivery, ACompressedBodyThatWasCutIsIncompleteAndResumesUncompressed)
{
    std::string text;
    for (int i = 0; i < 50'000; ++i) text += std::to_string(i) + " bottles ";
    const std::string zipped = Gzip(text);
    const auto compress = [zipped](Response& response) {
        response.SetBody(zipped);
        response.headers.emplace("Content-Encoding", "gzip");
    };
    origin.Serve("/text", text);
    origin.SetHook([compress, half = zipped.size() / 2](const Request& request, Response& response) {
        if (request.Header("accept-encoding").find("gzip") == std::string::npos) return;
        compress(response);
        response.cutAfter = half;
    });

    const Fetched cut = Fetch(origin.Url("/text"));
    EXPECT_EQ(cut.code, kErrRetry);
    // total counts the compressed bytes announced, while body holds the inflated ones, so the body
    // is longer although it was cut. The length of the text itself is not known.
    EXPECT_GT(cut.body.size(), cut.total);
    EXPECT_EQ(cut.resourceLength, kUnknownLength);
    // Positions count inflated bytes, so the size of the body is the offset of the first byte
    // still missing.
    const Ask rest{origin.Url("/text"), std::to_string(cut.body.size()) + "-"};
    EXPECT_TRUE(cut.body + Fetch(rest).body == text);

    // A server that compresses unasked: a range of the compressed bytes is of no use, but the whole of them is.
    Answer(compress);
    const Fetched ranged = Fetch({origin.Url("/text"), "0-999"});
    EXPECT_EQ(ranged.code, kErrRecv);
    EXPECT_EQ(ranged.body, "");
    Answer([compress](Response& response) {
        compress(response);
        // The whole compressed body can be inflated from its start, and the bytes before the range
        // are then dropped.
        response.ignoreRange = true;
    });
    EXPECT_TRUE(cut.body + Fetch(rest).body == text);
}

TEST_F(Delivery, ARefusedBodyThatInflatesHugelyComesWholeOrFails)
{
    for (const size_t size : {3'000'000, 30'000'000}) {
        for (const bool chunked : {false, true}) {
            SCOPED_TRACE(std::to_string(size) + (chunked ? " chunked" : ""));
            Answer([zipped = Gzip(std::string(size, 'x')), chunked](Response& response) {
                response.SetBody(zipped);
                response.chunked = chunked;
                response.headers.emplace("Content-Encoding", "gzip");
            });
            // Refuses the first and third offers and takes the others; the count starts from 0 in
            // each round.
            OnOffer([offers = 0](UnitObject*) mutable { return ++offers > 4 || offers % 2 == 0; });
            const Fetched fetched = Fetch(url);
            // Either outcome will do, but success and a whole body must go together: a short body
            // may not pass for success, nor a whole one be reported as failed.
            EXPECT_EQ(fetched.code == kErrNone, fetched.body.size() == size) << fetched.body.size();
        }
    }
}

TEST_F(Delivery, AChunkArrivesWhileTheBodyIsStillBeingProduced)
{
    const auto seen = std::make_shared<std::atomic<bool>>(false);
    Answer([seen](Response& response) {
        response.produce = [seen](BodyWriter& body) {
            body.Write("first");
            while (!*seen && body.Sleep(2ms)) continue;
            body.Write("second");
        };
    });
    UnitObject* unit = Start(url);
    // "second" is held back until "first" has been seen here, so a transport that kept chunks
    // until the end would not get past this wait.
    ASSERT_TRUE(WaitUntil([&] { return Body(unit) == "first"; }));
    *seen = true;
    EXPECT_EQ(Finish().body, "firstsecond");
}

TEST_F(Delivery, StandingStillDoesNotCountTowardsTheTimeOut)
{
    SetTimeout(3);
    device.Write("/www/file", resource);
    origin.ServeFolder(device.PathOf("/www"));
    origin.Throttle(1000);
    // Pauses at the first offer, at position 0. The true from Pause also accepts those bytes, so
    // later offers find a position above 0 and pass.
    OnOffer([this](UnitObject* unit) { return curl->GetPos(unit) > 0 || curl->Pause(unit); });
    UnitObject* unit = Start(origin.Url("/file"));
    ASSERT_TRUE(WaitUntil([&] { return curl->IsPause(unit); }));
    EXPECT_FALSE(curl->IsDownloading(unit));
    // Longer than the time-out of 3 seconds, which must not run while the transfer is paused.
    std::this_thread::sleep_for(3500ms);

    origin.Throttle(0);
    curl->Resume(unit);
    const Fetched fetched = Finish();
    EXPECT_EQ(fetched.code, kErrNone);
    EXPECT_TRUE(fetched.body == resource);
}

// Until libcurl takes the continue, the transfer stands still but counts towards its time-out again, and the refusal is
// logged once.
TEST_F(Delivery, AContinueThatLibcurlRefusesIsAskedForAgain)
{
    SetTimeout(5);
    const std::string body = RandomBytes(400'000);
    Answer([body](Response& response) {
        response.SetBody(body);
        response.bytesPerSecond = 200'000;
    });
    const struct {
        const char* name;
        int refused;
        int code;
    } cases[] = {
        {"refused once", 1, kErrNone},
        {"refused for good", std::numeric_limits<int>::max(), kErrTimeout},
    };
    for (const auto& test : cases) {
        const int pausesBefore = LibcurlEntries::Pauses();
        OnOffer([this](UnitObject* unit) { return curl->GetPos(unit) > 0 || curl->Pause(unit); });
        UnitObject* unit = Start(origin.Url("/a"));
        // Waits for the pause to reach libcurl. Pauses adds up over the cases, hence the
        // comparison with the earlier count.
        ASSERT_TRUE(WaitUntil([&] { return LibcurlEntries::Pauses() > pausesBefore; })) << test.name;

        const LogCapture log;
        // Set before Resume, or the first continue could slip through. The setting is static and
        // outlives the round, so it is put back to 0 after the transfer.
        LibcurlEntries::RefuseContinues(test.refused);
        EXPECT_TRUE(curl->Resume(unit));
        const Fetched fetched = Finish();
        LibcurlEntries::RefuseContinues(0);
        EXPECT_EQ(fetched.code, test.code) << test.name;
        EXPECT_EQ(fetched.body == body, test.code == kErrNone) << test.name;
        EXPECT_EQ(log.Count("continue failed"), 1u) << test.name;
    }
}

TEST_F(Delivery, TheTimeOutCountsOnlyTheTimeInWhichTheTransferCouldMove)
{
    SetTimeout(2);
    // Twelve seconds of body, so that with the brief holds below it still runs far longer than the time-out.
    Answer([](Response& response) {
        response.SetBody(RandomBytes(48'000));
        response.bytesPerSecond = 4000;
    });
    const struct {
        const char* name;
        std::function<bool(UnitObject*)> takes;
    } cases[] = {
        {"taken at once", {}},
        {"refused once", [offers = 0](UnitObject*) mutable { return ++offers != 1; }},
        {"paused again and again",
         [this, offers = 0](UnitObject* unit) mutable { return ++offers % 4 != 0 || !curl->Pause(unit); }},
    };
    for (const auto& [name, takes] : cases) {
        SCOPED_TRACE(name);
        OnOffer(takes);
        UnitObject* unit = Start(url);
        UnitObject* done = nullptr;
        ASSERT_TRUE(WaitUntil([&] {
            // Undoes each pause at once, so the holds stay short. If a hold started the count
            // afresh, the paused transfer could run its 48000 / 4000 = 12 seconds and end well.
            if (curl->IsPause(unit)) curl->Resume(unit);
            return (done = Completed()) != nullptr;
        }));
        EXPECT_EQ(End(done).code, kErrTimeout);
    }
}

TEST_F(Delivery, WithoutAClientTheBytesAreDroppedButCountAsReceived)
{
    curl->Quit();
    curl = CreateCurl();
    curl->Init(nullptr, nullptr, &settings);
    curl->StartLoop();
    UnitObject* unit = Start(url);
    ASSERT_TRUE(WaitUntil([&] { return Completed() == unit; }));
    // Read before EndDownload gives the slot back.
    EXPECT_EQ(unit->code, kErrNone);
    EXPECT_EQ(curl->GetPos(unit), resource.size());
    EXPECT_EQ(curl->EndDownload(unit), kErrNone);
}

}  // namespace
}  // namespace nettest
