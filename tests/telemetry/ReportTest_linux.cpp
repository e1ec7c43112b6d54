#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "CollectorRecord.h"
#include "DownloadEngine.h"
#include "ReportSpool.h"
#include "TestFolder.h"

// A new connection after a closed one resumes the TLS session instead of a whole
// handshake. Native only: under Wine the Schannel connections the collector sees are
// never resumed (TLS 1.2 or 1.3), whatever the client keeps.
TEST_F(Collector, ANewConnectionResumesTheTlsSession) {
  DownloadEngine engine(url("/close/log/log"), localCaFile("ca.pem"));
  EXPECT_EQ(engine.post("x=closed after"), CURLE_OK);
  engine.reportUrl = url();
  EXPECT_EQ(engine.post("x=next"), CURLE_OK);
  const std::vector<std::string> seen = connections();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].substr(seen[0].find(' ')), " 0");
  EXPECT_EQ(seen[1].substr(seen[1].find(' ')), " 1");
}

// A launcher killed while it sends kept reports loses none of them: the next one sends
// the rest, and only the report that was in flight may arrive twice, the same body.
// The collector answers each after 100 ms, and the kill comes half-way through an
// exchange. Native only: the kill comes from a forked copy of this process.
TEST_F(Collector, AKillWhileSendingKeptReportsLosesNone) {
  TestFolder folder;
  const std::string spoolFile = "reports.spool", lockFile = "reports.spool.lock";
  std::vector<std::string> bodies;
  for (int n = 0; n < 40; ++n) bodies.push_back(eventBody("web_load", "Linux", "", "{" + std::to_string(n) + "}"));
  ReportSpool spool(spoolFile, lockFile);
  for (const std::string& body : bodies) spool.append(body);
  const auto start = [&] {
    auto engine = std::make_unique<DownloadEngine>(url("/delay/100/log/log"), localCaFile("ca.pem"));
    engine->spool = std::make_unique<ReportSpool>(spoolFile, lockFile);
    engine->report("launch_start");
    return engine;
  };

  const pid_t child = fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    const auto engine = start();
    for (;;) pause();
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (received().size() < 10 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  kill(child, SIGKILL);
  ASSERT_EQ(waitpid(child, nullptr, 0), child);
  const size_t beforeRestart = received().size();
  ASSERT_GE(beforeRestart, 10u);
  ASSERT_LT(beforeRestart, 41u) << "every kept report went before the kill";

  {
    const auto engine = start();
    while (!spool.kept().empty() && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(spool.kept(), std::vector<std::string>{});
  std::vector<std::string> kept;
  for (const std::string& line : received())
    if (line.find("type=launch_start") == std::string::npos) kept.push_back(line.substr(line.find(' ') + 1));
  // In order, each once, except one that may come again right after itself.
  std::vector<std::string> once = kept;
  once.erase(std::unique(once.begin(), once.end()), once.end());
  EXPECT_EQ(once, bodies);
  EXPECT_LE(kept.size(), bodies.size() + 1);
}
