#include "tools/SpeedTest.h"

#include "common/OleDate.h"
#include "common/VirtualEventLoop.h"
#include "support/FakeMailServices.h"
#include "support/FakeServices.h"
#include "support/MemoryFileSystem.h"
#include "tools/SpeedTestNames.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace qv::test {
namespace {

namespace n = names::TForm9;

/// The FTP server: the file arrives in the steps given (bytes so far), then whole, or the transfer fails. A
/// progress answer of false aborts, as the real transfer does.
class ScriptedTransfer final : public platform::UrlDownloader {
public:
    explicit ScriptedTransfer(MemoryFileSystem& fs) : fs_(fs) {}
    bool fails = false;
    std::vector<std::uint64_t> steps{100'000, 301'000};
    std::vector<platform::DownloadRequest> requests;
    bool download(const platform::DownloadRequest& request) override {
        requests.push_back(request);
        fs_.put(request.path, "");
        for (const auto bytes : steps)
            if (!request.progress(bytes, 301'000)) {
                fs_.remove(request.path);
                return false;
            }
        if (fails) {
            fs_.remove(request.path);
            return false;
        }
        fs_.put(request.path, std::string(301'000, 'x'));
        return true;
    }

private:
    MemoryFileSystem& fs_;
};

struct SpeedTestFixture : testing::Test {
    VirtualEventLoop loop;
    VirtualClock clock{loop, oleFromCivil({2026, 3, 5, 14, 7, 9, 0})};
    MemoryFileSystem fs;
    RecordingDialogs dialogs;
    FakeMailServices services;
    ScriptedTransfer transfer{fs};
    FakeIcmpEcho echo;
    connection::ControllerState state;
    shell::WindowView view{names::TForm9::kAll};
    tools::SpeedTest test{tools::SpeedTestServices{
        loop, clock, fs, dialogs, services.workers, &transfer, echo, state, view, LocaleFormats{}, "/app/",
        tools::SpeedTestServer{"ftp.lab.test", "10.231.1.1", "test@lab.test"}}};

    SpeedTestFixture() {
        fs.addDir("/app");
        state.isConnected = true;
        test.Shown();
    }
    const std::string& text(const shell::WidgetName& w) const { return view.get(w).text; }
    bool enabled(const shell::WidgetName& w) const { return view.get(w).enabled; }
    std::vector<std::string> results() const {
        return {text(n::Label2), text(n::Label3), text(n::Label7), text(n::Label8)};
    }
    /// Starts a test whose download takes `ms` of virtual time and lets its answer arrive.
    void download(int ms) {
        test.RunSpeedTest();
        loop.advance(ms);
        services.workers.runAll();
        loop.advance(0);
    }
    /// Nothing shown, nothing pinged, no file left, ready for the next test.
    void expectIdleWithoutResults() {
        EXPECT_EQ(results(), (std::vector<std::string>{"", "", "", ""}));
        EXPECT_TRUE(echo.sent.empty());
        EXPECT_FALSE(fs.exists("/app/test.tmp"));
        EXPECT_TRUE(enabled(n::Button1));
        EXPECT_FALSE(enabled(n::Button2));
        EXPECT_FALSE(test.running());
    }
    void answerPing(int answers, int roundTripMs) {
        ASSERT_FALSE(echo.pending.empty());
        auto done = std::move(echo.pending.front());
        echo.pending.pop_front();
        done(answers, roundTripMs);
    }
};

struct FiguresCase {
    std::int64_t ms;
    char separator;
    const char* download;
    const char* perMinute;
    const char* perHour;
};

class SpeedFiguresTest : public testing::TestWithParam<FiguresCase> {};

TEST_P(SpeedFiguresTest, FromTheElapsedTime) {
    const auto& c = GetParam();
    const auto f = tools::SpeedTest::figures(c.ms, c.separator);
    EXPECT_EQ(f.download, c.download);
    EXPECT_EQ(f.perMinute, c.perMinute);
    EXPECT_EQ(f.perHour, c.perHour);
}

INSTANTIATE_TEST_SUITE_P(Figures, SpeedFiguresTest,
                         testing::Values(FiguresCase{10'000, ',', "241 Kbps (30 KBps)", "1,76 MB", "105,82 MB"},
                                         FiguresCase{10'000, '.', "241 Kbps (30 KBps)", "1.76 MB", "105.82 MB"},
                                         // under a second still counts: milliseconds, not whole seconds
                                         FiguresCase{500, ',', "4816 Kbps (602 KBps)", "35,27 MB", "2116,41 MB"},
                                         FiguresCase{0, ',', "2408000 Kbps (301000 KBps)", "17636,72 MB",
                                                     "1058203,12 MB"},
                                         FiguresCase{60'000, ',', "40 Kbps (5 KBps)", "0,29 MB", "17,64 MB"}));

TEST_F(SpeedTestFixture, ATestShowsTheFiguresThenPingsFiveTimes) {
    test.RunSpeedTest();
    EXPECT_FALSE(enabled(n::Button1));
    EXPECT_TRUE(enabled(n::Button2));
    EXPECT_EQ(text(n::ProgressBar1), "301000");
    ASSERT_EQ(transfer.requests.size(), 0u); // on the worker, not yet run
    ASSERT_EQ(services.workers.pending.size(), 1u);
    loop.advance(10'000);
    services.workers.runAll();
    ASSERT_EQ(transfer.requests.size(), 1u);
    EXPECT_EQ(transfer.requests[0].url, "ftp://anonymous:test%40lab.test@ftp.lab.test/OS/Linux/RedHat/redhat/linux/"
                                        "updates/enterprise/2.1ES/en/os/SRPMS/dhcp-2.0pl5-9.src.rpm;type=i");
    EXPECT_EQ(transfer.requests[0].path, "/app/test.tmp");
    EXPECT_EQ(transfer.requests[0].timeoutMs, 15'000);
    loop.advance(0);
    EXPECT_EQ(results(), (std::vector<std::string>{"241 Kbps (30 KBps)", "", "1,76 MB", "105,82 MB"}));
    EXPECT_FALSE(fs.exists("/app/test.tmp"));
    EXPECT_EQ(text(n::ProgressBar1), "100");

    const int times[] = {30, 42, 51, 44, 60};
    for (int i = 0; i < 5; ++i) {
        ASSERT_EQ(echo.sent.size(), static_cast<std::size_t>(i + 1));
        EXPECT_EQ(echo.sent[i].host, "10.231.1.1");
        EXPECT_EQ(echo.sent[i].dataBytes, 56);
        EXPECT_EQ(echo.sent[i].ttl, 64);
        EXPECT_EQ(echo.sent[i].timeoutMs, 4000);
        answerPing(1, times[i]);
        EXPECT_EQ(view.get(n::ProgressBar1).index, (i + 1) * 20);
    }
    EXPECT_EQ(text(n::Label3), "45 ms"); // 227 / 5, whole milliseconds
    EXPECT_TRUE(enabled(n::Button1));
    EXPECT_FALSE(enabled(n::Button2));
    EXPECT_FALSE(test.running());
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(SpeedTestFixture, TheTransfersProgressMovesTheBar) {
    std::vector<int> positions;
    view.subscribe([&](const shell::WidgetName& w) {
        if (w == n::ProgressBar1)
            positions.push_back(view.get(n::ProgressBar1).index);
    });
    download(3'000);
    ASSERT_GE(positions.size(), 3u);
    EXPECT_EQ(positions[0], 0);
    EXPECT_EQ(positions[1], 100'000);
    EXPECT_EQ(positions[2], 301'000);
}

// A ping without a reply counts with the time its position had in an earlier test.
TEST_F(SpeedTestFixture, APingWithoutReplyKeepsTheOlderTime) {
    download(10'000);
    for (const int t : {10, 20, 30, 40, 50})
        answerPing(1, t);
    EXPECT_EQ(text(n::Label3), "30 ms");
    download(10'000);
    answerPing(1, 110);
    for (int i = 0; i < 4; ++i)
        answerPing(0, 0);
    EXPECT_EQ(text(n::Label3), "50 ms"); // (110 + 20 + 30 + 40 + 50) / 5
}

TEST_F(SpeedTestFixture, StornoDuringTheDownloadAbortsItAndLeavesNoResults) {
    test.RunSpeedTest();
    loop.advance(2'000);
    test.CancelSpeedTest();
    EXPECT_TRUE(enabled(n::Button1));
    EXPECT_FALSE(enabled(n::Button2));
    services.workers.runAll(); // the transfer learns at its next progress report
    loop.advance(0);
    ASSERT_EQ(transfer.requests.size(), 1u);
    expectIdleWithoutResults();
    EXPECT_EQ(view.get(n::ProgressBar1).index, 0);
    EXPECT_TRUE(dialogs.messages.empty());
    // and a new test can start at once
    download(10'000);
    EXPECT_EQ(text(n::Label2), "241 Kbps (30 KBps)");
}

TEST_F(SpeedTestFixture, StornoDuringThePingsEndsTheSeriesAfterThePingUnderWay) {
    download(10'000);
    answerPing(1, 30);
    test.CancelSpeedTest();
    EXPECT_EQ(results(), (std::vector<std::string>{"", "", "", ""}));
    answerPing(1, 30);
    EXPECT_TRUE(echo.pending.empty());
    EXPECT_EQ(echo.sent.size(), 2u);
    EXPECT_EQ(text(n::Label3), "");
    EXPECT_TRUE(enabled(n::Button1));
    EXPECT_FALSE(test.running());
}

TEST_F(SpeedTestFixture, ClosingDuringTheDownloadDeletesTheFile) {
    test.RunSpeedTest();
    fs.put("/app/test.tmp", std::string(50'000, 'x')); // what arrived so far
    test.CloseRequested();
    EXPECT_FALSE(fs.exists("/app/test.tmp"));
    services.workers.runAll();
    loop.advance(0);
    expectIdleWithoutResults();
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(SpeedTestFixture, OfflineSaysSoAndStartsNothing) {
    state.isConnected = false;
    test.RunSpeedTest();
    EXPECT_EQ(dialogs.messages, std::vector<std::string>{"Nejste online"});
    EXPECT_TRUE(services.workers.pending.empty());
    EXPECT_TRUE(enabled(n::Button1));
    EXPECT_FALSE(enabled(n::Button2));
}

TEST_F(SpeedTestFixture, AFailedTransferGivesNoFiguresAndNoPings) {
    transfer.fails = true;
    download(15'000);
    EXPECT_EQ(dialogs.boxes, std::vector<std::string>{"error/ok: Nastala neznámá chyba, test byl ukončen"});
    expectIdleWithoutResults();
}

TEST_F(SpeedTestFixture, TheLineGoingDownStopsThePings) {
    download(10'000);
    answerPing(1, 30);
    state.isConnected = false;
    answerPing(1, 30);
    EXPECT_TRUE(echo.pending.empty());
    EXPECT_EQ(text(n::Label3), "");
    EXPECT_EQ(text(n::Label2), "241 Kbps (30 KBps)");
    EXPECT_TRUE(enabled(n::Button1));
    EXPECT_FALSE(test.running());
}

} // namespace
} // namespace qv::test
