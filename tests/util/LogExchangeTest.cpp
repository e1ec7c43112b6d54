#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "LogExchange.h"

// Producers queue lines of every length around the slot size while a writer takes
// them and hands the slots back, with fewer slots and records made ahead than are in
// flight, so that both are recycled and made anew: every line arrives exactly once,
// intact (no slot or record was held by two threads at a time) and in its thread's
// order, and the counts agree.
TEST(LogExchange, EveryLineArrivesOnceIntactAndInItsThreadsOrder) {
  LogExchange exchange;
  exchange.prepare(4, 1);
  constexpr int kThreads = 3;
  constexpr int kLines = 200000;
  std::atomic<int> producing{kThreads};
  std::vector<std::thread> producers;
  for (int t = 0; t < kThreads; ++t) {
    producers.emplace_back([&, t] {
      for (int i = 0; i < kLines; ++i) {
        LogRecord* record = exchange.takeRecord();
        record->loggerId = t;
        record->kind = RECORD_LINE;
        record->kindValue = i;
        record->textLength = i % 300;
        memset(record->text, 'a' + t, static_cast<size_t>(record->textLength));
        record->text[record->textLength] = '\0';
        exchange.queueLine(record);
      }
      producing.fetch_sub(1);
    });
  }

  int next[kThreads] = {};
  int faults = 0;
  std::vector<QueuedLine*> taken;
  WrittenLines written(exchange);
  for (bool last = false; !last;) {
    last = producing.load() == 0;
    exchange.takeAll(taken);
    for (QueuedLine* line : taken) {
      const int t = line->loggerId;
      const std::string expected(static_cast<size_t>(line->kindValue % 300), static_cast<char>('a' + t));
      if (t < 0 || t >= kThreads || line->kindValue != next[t] || line->textLength != line->kindValue % 300 ||
          std::string(line->text) != expected)
        ++faults;
      else
        ++next[t];
      written.release(line);
    }
    taken.clear();
    written.returnAll();
  }
  for (std::thread& producer : producers) producer.join();

  EXPECT_EQ(faults, 0);
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(next[t], kLines) << "thread " << t;
  EXPECT_EQ(exchange.pushedLines(), static_cast<uint64_t>(kThreads) * kLines);
  EXPECT_EQ(exchange.size(), 0u);
}

// Setting changes travel in the same queue, in order with the lines, and are not counted
// as pushed lines.
TEST(LogExchange, ChangesKeepTheirPlaceAmongLines) {
  LogExchange exchange;
  exchange.prepare(2, 1);
  const auto line = [&](int value) {
    LogRecord* record = exchange.takeRecord();
    record->loggerId = 0;
    record->kind = RECORD_LINE;
    record->kindValue = value;
    record->textLength = 0;
    record->text[0] = '\0';
    return exchange.queueLine(record);
  };
  EXPECT_EQ(line(1), 1u);
  exchange.queueChange(0, RECORD_NAME, 7, "renamed");
  EXPECT_EQ(line(2), 3u);

  std::vector<QueuedLine*> taken;
  exchange.takeAll(taken);
  ASSERT_EQ(taken.size(), 3u);
  EXPECT_EQ(taken[0]->kindValue, 1);
  EXPECT_EQ(taken[1]->kind, RECORD_NAME);
  EXPECT_EQ(taken[1]->kindValue, 7);
  EXPECT_STREQ(taken[1]->text, "renamed");
  EXPECT_EQ(taken[2]->kindValue, 2);
  EXPECT_EQ(exchange.pushedLines(), 2u);
  EXPECT_EQ(exchange.size(), 0u);
  WrittenLines written(exchange);
  for (QueuedLine* queued : taken) written.release(queued);
}
