#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "LogExchange.h"

namespace {

// Queues a line of `length` copies of `fill`, numbered `value`, as logger `id`.
size_t queueNumbered(LogExchange& exchange, int32_t id, int32_t value, int32_t length = 0, char fill = 'a') {
  LogRecord* record = exchange.takeRecord();
  record->loggerId = id;
  record->kind = RECORD_LINE;
  record->kindValue = value;
  record->textLength = length;
  memset(record->text, fill, static_cast<size_t>(length));
  record->text[length] = '\0';
  return exchange.queueLine(record);
}

}  // namespace

// Producers queue lines of every length around the slot size while a writer takes
// them and hands the slots back, with fewer slots and records made ahead than are in
// flight, so that both are recycled, borrowed between lanes and made anew: every line
// arrives exactly once, intact (no slot or record was held by two threads at a time)
// and in its thread's order, and the counts agree.
TEST(LogExchange, EveryLineArrivesOnceIntactAndInItsThreadsOrder) {
  LogExchange exchange;
  exchange.prepare(4, 1);
  constexpr int kThreads = 3;
  constexpr int kLines = 200000;
  std::atomic<int> producing{kThreads};
  std::vector<std::thread> producers;
  for (int t = 0; t < kThreads; ++t) {
    producers.emplace_back([&, t] {
      for (int i = 0; i < kLines; ++i) queueNumbered(exchange, t, i, i % 300, static_cast<char>('a' + t));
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
  EXPECT_EQ(exchange.backlog(), 0u);
}

// Setting changes travel in the same queue, in order with the lines, and are not counted
// as pushed lines.
TEST(LogExchange, ChangesKeepTheirPlaceAmongLines) {
  LogExchange exchange;
  exchange.prepare(2, 1);
  EXPECT_EQ(queueNumbered(exchange, 0, 1), 1u);
  exchange.queueChange(0, RECORD_NAME, 7, "renamed");
  EXPECT_EQ(queueNumbered(exchange, 0, 2), 3u);

  std::vector<QueuedLine*> taken;
  exchange.takeAll(taken);
  ASSERT_EQ(taken.size(), 3u);
  EXPECT_EQ(taken[0]->kindValue, 1);
  EXPECT_EQ(taken[1]->kind, RECORD_NAME);
  EXPECT_EQ(taken[1]->kindValue, 7);
  EXPECT_STREQ(taken[1]->text, "renamed");
  EXPECT_EQ(taken[2]->kindValue, 2);
  EXPECT_EQ(exchange.pushedLines(), 2u);
  EXPECT_EQ(exchange.backlog(), 0u);
  WrittenLines written(exchange);
  for (QueuedLine* queued : taken) written.release(queued);
}

// Two threads, in lanes of their own, take turns: each queues the next number and then
// hands the turn over, while a writer takes lines as they come. Lines are taken in the
// order they were queued across the lanes, never one ahead of a line queued before it.
TEST(LogExchange, LinesOfThreadsTakingTurnsAreTakenInTheOrderQueued) {
  LogExchange exchange;
  exchange.prepare(64, 2);
  constexpr int kLines = 100000;
  std::atomic<int> turn{0};
  const auto takeTurns = [&](int self) {
    for (int n = self; n < kLines; n += 2) {
      while (turn.load(std::memory_order_acquire) != n) std::this_thread::yield();
      queueNumbered(exchange, 0, n);
      turn.store(n + 1, std::memory_order_release);
    }
  };
  std::thread even(takeTurns, 0);
  std::thread odd(takeTurns, 1);

  int count = 0;
  int faults = 0;
  std::vector<QueuedLine*> taken;
  WrittenLines written(exchange);
  while (count < kLines) {
    exchange.takeAll(taken);
    for (QueuedLine* line : taken) {
      if (line->kindValue != count) ++faults;
      ++count;
      written.release(line);
    }
    taken.clear();
  }
  written.returnAll();
  even.join();
  odd.join();
  EXPECT_EQ(faults, 0);
}
