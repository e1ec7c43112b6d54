#include "ReportSpool.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "CollectorRecord.h"
#include "DownloadEngine.h"
#include "LogLines.h"
#include "Logger.h"
#include "TestFolder.h"

namespace {

using std::chrono::milliseconds;

const char kSpool[] = "reports.spool";
const char kLock[] = "reports.spool.lock";

std::string bodyNumbered(int n) { return eventBody("web_load", "Linux", "", "{" + std::to_string(n) + "}"); }

using Clock = std::chrono::steady_clock;

// Nothing listens there: a collector down.
const char kDownUrl[] = "https://localhost:1/log/log";

std::string typeOf(const std::string& line) {
  const size_t start = line.find("type=") + 5, end = line.find('&');
  return line.substr(start, end - start);
}

bool waitFor(const std::function<bool()>& done, std::chrono::seconds limit = std::chrono::seconds(20)) {
  const auto deadline = Clock::now() + limit;
  while (!done()) {
    if (Clock::now() > deadline) return false;
    std::this_thread::sleep_for(milliseconds(10));
  }
  return true;
}

std::vector<std::string> bodiesNumbered(int from, int to) {
  std::vector<std::string> bodies;
  for (int n = from; n < to; ++n) bodies.push_back(bodyNumbered(n));
  return bodies;
}

}  // namespace

TEST(UdidOf, FindsTheUdidField) {
  EXPECT_EQ(udidOf(eventBody("close launch", "o", "", "{AB-12}")), "{AB-12}");
  EXPECT_EQ(udidOf("udid=first&x=1"), "first");
  EXPECT_EQ(udidOf("x=1&notudid=no&udid=last"), "last");
  EXPECT_EQ(udidOf("x=1&notudid=no"), "");
}

// Reports stay, in their order, across instances (processes) until each is taken,
// whichever order they are taken in; the file goes with the last. Enough are taken to
// write the file anew without the taken ones more than once.
TEST(ReportSpool, KeepsReportsInOrderUntilEachIsTaken) {
  TestFolder folder;
  const std::vector<std::string> bodies = bodiesNumbered(0, 200);
  for (const std::string& body : bodies) ReportSpool(kSpool, kLock).append(body);
  ReportSpool spool(kSpool, kLock);
  EXPECT_EQ(spool.kept(), bodies);
  // The odd ones first, then the even ones.
  std::vector<std::string> left = bodies;
  for (int n = 1; n < 200; n += 2) {
    spool.remove(bodies[static_cast<size_t>(n)]);
    std::erase(left, bodies[static_cast<size_t>(n)]);
  }
  EXPECT_EQ(ReportSpool(kSpool, kLock).kept(), left);
  spool.remove(bodyNumbered(999));  // never kept: nothing changes
  EXPECT_EQ(spool.kept(), left);
  for (int n = 0; n < 198; n += 2) spool.remove(bodies[static_cast<size_t>(n)]);
  EXPECT_EQ(spool.kept(), std::vector<std::string>{bodies[198]});
  spool.remove(bodies[198]);
  EXPECT_EQ(spool.kept(), std::vector<std::string>{});
  EXPECT_FALSE(std::filesystem::exists(kSpool));
  EXPECT_EQ(spool.takeDropped(), 0);
}

// A process ended in the middle of an append leaves the record cut anywhere: it is
// passed over unless only its line end is missing, and the next record is whole. Same
// for a cut taken report's mark: the report stays kept.
TEST(ReportSpool, ARecordCutShortIsPassedOver) {
  const std::string first = bodyNumbered(1), second = bodyNumbered(2), third = bodyNumbered(3);
  std::string whole;
  {
    TestFolder folder;
    ReportSpool spool(kSpool, kLock);
    spool.append(first);
    const size_t firstSize = readFile(kSpool).size();
    spool.append(second);
    whole = readFile(kSpool).substr(firstSize);
    ASSERT_GT(whole.size(), second.size());
  }
  for (size_t cut = 1; cut < whole.size(); ++cut) {
    SCOPED_TRACE(cut);
    TestFolder folder;
    ReportSpool spool(kSpool, kLock);
    spool.append(first);
    writeFile(kSpool, readFile(kSpool) + whole.substr(0, cut));
    std::vector<std::string> expected{first};
    if (cut == whole.size() - 1) expected.push_back(second);
    EXPECT_EQ(spool.kept(), expected);
    spool.append(third);
    expected.push_back(third);
    EXPECT_EQ(spool.kept(), expected);
  }
  TestFolder folder;
  ReportSpool spool(kSpool, kLock);
  spool.append(first);
  spool.append(second);
  const std::string kept = readFile(kSpool);
  spool.remove(first);
  const std::string mark = readFile(kSpool).substr(kept.size());
  for (size_t cut = 1; cut < mark.size(); ++cut) {
    SCOPED_TRACE("mark cut at " + std::to_string(cut));
    writeFile(kSpool, kept + mark.substr(0, cut));
    const bool markWhole = cut == mark.size() - 1;
    const std::vector<std::string> expected =
        markWhole ? std::vector<std::string>{second} : std::vector<std::string>{first, second};
    EXPECT_EQ(spool.kept(), expected);
  }
}

// Past either bound the oldest go, counted until the count is taken; a body that is not
// one line is never kept.
TEST(ReportSpool, PastItsBoundsTheOldestAreDroppedAndCounted) {
  const size_t size = bodyNumbered(10).size();
  struct Case {
    const char* name;
    SpoolLimits limits;
  };
  for (const Case& test : {Case{"reports", {3, 1 << 20}}, Case{"bytes", {100, 3 * size + size / 2}}}) {
    SCOPED_TRACE(test.name);
    TestFolder folder;
    ReportSpool spool(kSpool, kLock, test.limits);
    for (int n = 10; n < 18; ++n) spool.append(bodyNumbered(n));
    spool.append("type=x\n&udid={line}");
    spool.append("");
    EXPECT_EQ(spool.kept(), bodiesNumbered(15, 18));
    EXPECT_EQ(ReportSpool(kSpool, kLock).takeDropped(), 5);
    EXPECT_EQ(spool.takeDropped(), 0);
    EXPECT_EQ(spool.kept(), bodiesNumbered(15, 18));
    spool.append(bodyNumbered(18));
    EXPECT_EQ(spool.takeDropped(), 1);
  }
}

// Two launchers appending at once, past the bound, lose nothing but the counted oldest
// and double nothing.
TEST(ReportSpool, TwoWritersAtOnceLoseAndDoubleNothing) {
  TestFolder folder;
  const SpoolLimits limits{150, 1 << 20};
  std::vector<std::thread> writers;
  for (int writer = 0; writer < 2; ++writer)
    writers.emplace_back([&, writer] {
      ReportSpool spool(kSpool, kLock, limits);
      for (int n = 0; n < 200; ++n) spool.append(bodyNumbered(writer * 1000 + n));
    });
  for (std::thread& writer : writers) writer.join();
  ReportSpool spool(kSpool, kLock, limits);
  const std::vector<std::string> kept = spool.kept();
  EXPECT_EQ(kept.size(), 150u);
  EXPECT_EQ(std::set<std::string>(kept.begin(), kept.end()).size(), kept.size());
  EXPECT_EQ(spool.takeDropped(), 250);
  // Each writer's own stay in their order.
  for (const std::string prefix : {"{1", "{"}) {
    int last = -1;
    for (const std::string& body : kept) {
      const std::string udid = udidOf(body);
      if (prefix == "{1" ? udid.size() != 6 : udid.size() == 6) continue;
      const int n = std::stoi(udid.substr(1));
      EXPECT_GT(n, last) << udid;
      last = n;
    }
  }
}

// One sender at a time, whichever instance or process asks.
TEST(ReportSpool, OneSenderAtATime) {
  TestFolder folder;
  ReportSpool one(kSpool, kLock), other(kSpool, kLock);
  {
    const auto sending = one.claimSending();
    ASSERT_NE(sending, nullptr);
    EXPECT_EQ(other.claimSending(), nullptr);
    // The file work goes on meanwhile.
    other.append(bodyNumbered(1));
    EXPECT_EQ(one.kept().size(), 1u);
  }
  EXPECT_NE(other.claimSending(), nullptr);
}

TEST(SpoolBackOff, HonoursRetryAfterElseDoublesWithJitter) {
  struct Case {
    long status, retryAfter;
    int failures;
    double jitter;
    long long expectedMs;
  };
  const std::vector<Case> cases = {
      {429, 7, 1, 0.9, 7000}, {503, 7, 4, 0.9, 7000},  {503, 100000, 1, 0.0, 300000}, {500, 7, 1, 0.0, 1000},
      {503, 0, 1, 0.0, 1000}, {0, 0, 1, 0.5, 750},     {0, 0, 3, 0.0, 4000},          {0, 0, 3, 0.75, 2500},
      {0, 0, 9, 0.0, 256000}, {0, 0, 10, 0.0, 300000}, {0, 0, 1000, 0.0, 300000},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(testing::Message() << test.status << " " << test.retryAfter << " " << test.failures);
    EXPECT_EQ(spoolBackOff(test.status, test.retryAfter, test.failures, test.jitter).count(), test.expectedMs);
  }
}

// The engine and the real collector: reports kept in one run reach it in a later one.
struct KeptReports : Collector {
  TestFolder folder;
  const std::string ca = localCaFile("ca.pem");

  std::unique_ptr<DownloadEngine> engine(const std::string& reportUrl, SpoolLimits limits = kSpoolLimits) {
    auto made = std::make_unique<DownloadEngine>(reportUrl, ca);
    made->limits.timeout = milliseconds(1500);
    made->limits.afterFailureTimeout = milliseconds(300);
    made->spool = std::make_unique<ReportSpool>(kSpool, kLock, limits);
    return made;
  }

  // A whole start with the collector down, as the launcher reports it.
  void startOffline(SpoolLimits limits = kSpoolLimits) {
    const auto run = engine(kDownUrl, limits);
    run->prepare("launch_start");
    run->report("launch_start");
    run->reportLater("web_load");
    run->report("game_start");
    run->report("close launch");
  }

  // The collector's lines for `bodies`, as it records them at `path`.
  static std::vector<std::string> recorded(const std::vector<std::string>& bodies, const std::string& path) {
    std::vector<std::string> lines;
    for (const std::string& body : bodies) lines.push_back(path + " " + body);
    return lines;
  }
};

// Down for a whole run: the next start delivers that run's reports, byte for byte, each
// once and in order, after its "launch_start" and before its later reports.
TEST_F(KeptReports, ARunWithTheCollectorDownIsDeliveredAtTheNextStart) {
  startOffline();
  const std::vector<std::string> firstRun = ReportSpool(kSpool, kLock).kept();
  ASSERT_EQ(firstRun.size(), 4u);
  const std::vector<std::string> types{typeOf(firstRun[0]), typeOf(firstRun[1]), typeOf(firstRun[2]),
                                       typeOf(firstRun[3])};
  EXPECT_EQ(types, (std::vector<std::string>{"launch_start", "web_load", "game_start", "close launch"}));
  {
    const auto run = engine(url());
    run->prepare("launch_start");
    run->report("launch_start");
    ASSERT_TRUE(waitFor([&] { return received().size() >= 5; }));
    run->report("close launch");
  }
  const std::vector<std::string> bodies = received();
  ASSERT_EQ(bodies.size(), 6u);
  EXPECT_EQ(typeOf(bodies[0]), "launch_start");
  EXPECT_EQ(std::vector<std::string>(bodies.begin() + 1, bodies.begin() + 5), recorded(firstRun, "/log/log"));
  EXPECT_EQ(typeOf(bodies[5]), "close launch");
  EXPECT_FALSE(std::filesystem::exists(kSpool));
}

// A day offline, a hundred starts: the newest reports within the bound arrive, in
// order, the dropped ones are counted in one line, and a waited report of the run
// goes in front of the kept ones still to send, holding its caller no longer than a
// report does.
TEST_F(KeptReports, AHundredStartsOfflineDeliverTheNewestWithinTheBound) {
  const SpoolLimits limits{50, 1 << 20};
  for (int start = 0; start < 100; ++start) startOffline(limits);
  const std::vector<std::string> kept = ReportSpool(kSpool, kLock, limits).kept();
  ASSERT_EQ(kept.size(), 50u);
  EXPECT_EQ(typeOf(kept.back()), "close launch");

  ILogManager& logger = ILogManager::instance();
  logger.configFromText("[Main] \npath = ./kvr/logs/ \nname=log \nfileline = 0 \ndisplay = 0 \n");
  mainLoggerId = logger.findLogger("Main");
  logger.setLoggerEnabled(mainLoggerId, true);
  ASSERT_TRUE(logger.start());
  Clock::duration gameStartHeld{};
  {
    const auto run = engine(url(), limits);
    run->report("launch_start");
    ASSERT_TRUE(waitFor([&] { return received().size() >= 3; }));
    const auto call = Clock::now();
    run->report("game_start");
    gameStartHeld = Clock::now() - call;
    ASSERT_TRUE(waitFor([&] { return received().size() >= 52; }));
  }
  EXPECT_TRUE(logger.stop());
  EXPECT_LT(gameStartHeld, milliseconds(1000));
  std::vector<std::string> bodies = received();
  ASSERT_EQ(bodies.size(), 52u);
  EXPECT_EQ(typeOf(bodies[0]), "launch_start");
  const auto gameStart = std::find_if(bodies.begin() + 1, bodies.end(), [&](const std::string& line) {
    return std::find(kept.begin(), kept.end(), line.substr(line.find(' ') + 1)) == kept.end();
  });
  ASSERT_NE(gameStart, bodies.end());
  EXPECT_EQ(typeOf(*gameStart), "game_start");
  EXPECT_LT(gameStart - bodies.begin(), 51);  // not after every kept one
  bodies.erase(gameStart);
  EXPECT_EQ(std::vector<std::string>(bodies.begin() + 1, bodies.end()), recorded(kept, "/log/log"));
  EXPECT_EQ(withoutProxyLine(infoLinesBelow("kvr/logs")), std::vector<std::string>{"report spool full, dropped:350"});
  EXPECT_FALSE(std::filesystem::exists(kSpool));
}

// A kept report the collector answers 503 waits for its Retry-After, or without one
// for the jittered back-off (1 s, up to half off), then goes in the same run.
TEST_F(KeptReports, ARefusedKeptReportIsSentAgainAfterItsBackOff) {
  struct Case {
    const char* name;
    int retryAfter;
    milliseconds least, most;
  };
  const std::vector<Case> cases = {
      {"Retry-After: 2", 2, milliseconds(1900), milliseconds(3500)},
      {"no Retry-After", 0, milliseconds(450), milliseconds(1800)},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    const size_t before = received().size();
    ReportSpool(kSpool, kLock).append(bodyNumbered(1));
    const std::string path = "/busy/1/" + std::to_string(test.retryAfter) + "/" +
                             std::to_string(Clock::now().time_since_epoch().count()) + "/log/log";
    const auto run = engine(url(path));
    run->report("launch_start");
    const auto taken = Clock::now();
    ASSERT_TRUE(waitFor([&] { return received().size() >= before + 2; }));
    const auto waited = Clock::now() - taken;
    EXPECT_GE(waited, test.least);
    EXPECT_LT(waited, test.most);
    EXPECT_EQ(received().back(), path + " " + bodyNumbered(1));
  }
}

// Two launchers at once, both sending kept reports: each goes once.
TEST_F(KeptReports, TwoLaunchersSendEachKeptReportOnce) {
  const std::vector<std::string> bodies = bodiesNumbered(0, 100);
  for (const std::string& body : bodies) ReportSpool(kSpool, kLock).append(body);
  {
    const auto one = engine(url()), other = engine(url());
    std::thread started([&] { other->report("launch_start"); });
    one->report("launch_start");
    started.join();
    ASSERT_TRUE(waitFor([&] { return received().size() >= 102; }));
  }
  std::vector<std::string> seen = received();
  ASSERT_EQ(seen.size(), 102u);
  std::erase_if(seen, [](const std::string& line) { return typeOf(line) == "launch_start"; });
  EXPECT_EQ(seen, recorded(bodies, "/log/log"));
}
