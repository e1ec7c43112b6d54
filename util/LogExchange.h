// What producers and the writer thread hand each other: the records lines are composed
// in, the fixed-size slots their queued copies travel in, and the queue itself, in a
// few lanes, each under a lock that is held for a few pointer moves and one short copy.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "Logger.h"

// A finished line or setting change on its way to the writer: the record's fields and
// a copy of only the text it uses, so a queued line costs its length and not 8 KiB.
struct QueuedLine {
  QueuedLine* next;
  int32_t loggerId;
  int32_t kind;
  int32_t kindValue;
  int32_t level;
  int64_t time;
  uint32_t milliseconds;
  uint32_t threadId;
  int32_t textLength;
  uint32_t lane;      // the lane that queued it, where a slot goes back
  uint64_t sequence;  // its place among all entries queued
  bool inSlot;        // a recycled fixed-size slot, else allocated to its text
  char* text;         // the bytes right behind this header, text length plus a terminating zero
};

// The exchange's lock: producers hold it for a few pointer moves and a line's copy, so
// a thread that finds it taken spins rather than sleeping, as sleeping and being woken
// are system calls that cost far more than the wait. A holder that has lost its core
// is waited for by yielding now and then.
class SpinLock {
 public:
  void lock() {
    unsigned spins = 0;
    while (m_locked.exchange(true, std::memory_order_acquire)) {
      while (m_locked.load(std::memory_order_relaxed)) {
        if (++spins == kSpinsBeforeYield) {
          spins = 0;
          std::this_thread::yield();
        }
      }
    }
  }
  void unlock() { m_locked.store(false, std::memory_order_release); }

 private:
  static constexpr unsigned kSpinsBeforeYield = 1000;
  std::atomic<bool> m_locked{false};
};

// One lane of the exchange: records, free slots and a queue under one lock, held for a
// few pointer moves and one short copy. A thread always queues into the same lane.
//
// A call takes the lock twice: once for a record, once to queue its line, where the
// record goes back, a slot is taken, the line copied into it, numbered, pushed and
// counted. Under the lock those are plain stores; the locked instructions of a
// lock-free queue and its counters (three a line) cost more than the lock they would
// spare.
//
// Free slots are a stack of pointers, the most recently written on top, so a burst
// reuses the slots the writer has just handed back instead of cycling through all of
// them, and taking one reads only this array, never the slot. Slots are fetched for
// writing some calls ahead, so the caller that takes one does not wait for its memory.
class alignas(256) LogLane {
 public:
  LogLane() = default;
  ~LogLane();
  LogLane(const LogLane&) = delete;
  LogLane& operator=(const LogLane&) = delete;

 private:
  friend class LogExchange;

  // The top free slot, under the lock; null when there is none.
  QueuedLine* popSlot();
  // Pushes a filled entry numbered `number` (taken under the lock) and counts it.
  void push(QueuedLine* line, bool isLine, uint64_t number);
  // Pools the record unless 200 are pooled, under the lock; false when it was not kept.
  bool keepRecord(LogRecord* record);
  // Moves up to `count` free slots, half the stack at most, into `slots`; returns how
  // many. Takes the lock.
  size_t lendSlots(QueuedLine** slots, size_t count);
  void release();

  SpinLock m_lock;
  QueuedLine* m_newest = nullptr;  // under the lock
  std::atomic<uint64_t> m_pushedLines{0};
  std::vector<LogRecord*> m_records;
  std::atomic<size_t> m_recordCount{0};
  std::vector<QueuedLine*> m_freeSlots;
};

// Producers and the writer meet here. Each thread queues into a lane of its own (four
// lanes, given out in turn), so two threads logging at once do not take turns at one
// lock nor pull the same cache lines back and forth, and a producer that loses its core
// while holding a lane's lock holds up only the threads of that lane.
//
// Every entry is numbered from one counter as it is pushed, and the writer takes all
// lanes under all their locks at once and merges them by number: lines are written in
// the order they were queued, as from one queue, so a line queued after another
// thread's (after a signal from it, say) is never written before it.
class LogExchange {
 public:
  static constexpr size_t kLanes = 4;

  LogExchange() = default;
  ~LogExchange();
  LogExchange(const LogExchange&) = delete;
  LogExchange& operator=(const LogExchange&) = delete;

  // ---- producers, each in the calling thread's lane

  // A pooled record, else a fresh one; left uninitialised: only used bytes are written.
  LogRecord* takeRecord();
  // Keeps the record for the next call, or frees it when 200 are pooled.
  void giveRecord(LogRecord* record);
  // Queues a copy of the composed line and takes the record back; returns the number
  // of entries queued in all lanes with it. A line longer than a slot gets memory of
  // its own size.
  size_t queueLine(LogRecord* record);
  // Queues a setting change, which is not a pushed line.
  void queueChange(int32_t id, RecordKind kind, int32_t value, const std::string& text);

  // Entries queued in all lanes and not yet taken, from two counters without a lock.
  // The count taken is read first: every entry it counts was numbered before it.
  size_t backlog() const {
    const uint64_t taken = m_takenCount.load(std::memory_order_acquire);
    return static_cast<size_t>(m_sequence.load(std::memory_order_relaxed) - taken);
  }
  uint64_t pushedLines() const;

  // ---- the writer

  // Appends every entry queued so far to `lines`, in the order they were queued.
  void takeAll(std::vector<QueuedLine*>& lines);
  // Hands back `count` written slots of one lane in one hold of its lock.
  void returnSlots(size_t lane, QueuedLine* const* slots, size_t count);
  // Frees a line's memory, a slot's or its own.
  static void freeLine(QueuedLine* line);

  // ---- start and stop

  // Makes `slots` slots and `records` records ahead, their memory touched and shared
  // out among the lanes, so that a burst of up to that many queued lines neither
  // allocates nor faults a page in: a lane that runs out borrows free slots of another.
  void prepare(size_t slots, size_t records);
  // Drops every entry still queued (records pushed by producers that raced with the
  // stop) and frees every pooled record and slot.
  void release();

 private:
  // The calling thread's lane.
  static uint32_t ownLane();
  // Numbers `entry` and pushes it into the lane, under the lane's lock.
  void pushInto(uint32_t laneIndex, QueuedLine* entry, bool isLine);
  // A free slot for `lane`, borrowed from another lane when it has none; null when no
  // lane has one to spare. Called without the lane's lock.
  QueuedLine* borrowSlot(LogLane& lane);

  alignas(64) std::atomic<uint64_t> m_sequence{0};
  alignas(64) std::atomic<uint64_t> m_takenCount{0};  // written by the writer only
  LogLane m_lanes[kLanes];
};

// The writer's end of the slots: lines it has written, slots gathered lane by lane and
// handed back in batches (one hold of a lane's lock for many), lines of their own size
// freed at once. Only pointers are gathered: the writer never writes into a slot.
class WrittenLines {
 public:
  explicit WrittenLines(LogExchange& exchange) : m_exchange(exchange) {}
  ~WrittenLines() {
    for (Batch& batch : m_batches)
      for (size_t i = 0; i < batch.count; ++i) LogExchange::freeLine(batch.slots[i]);
  }
  WrittenLines(const WrittenLines&) = delete;
  WrittenLines& operator=(const WrittenLines&) = delete;

  void release(QueuedLine* line) {
    if (!line->inSlot) {
      LogExchange::freeLine(line);
      return;
    }
    Batch& batch = m_batches[line->lane];
    batch.slots[batch.count++] = line;
    if (batch.count == kBatch) returnBatch(line->lane);
  }
  // Hands every gathered slot back.
  void returnAll() {
    for (size_t lane = 0; lane < LogExchange::kLanes; ++lane) returnBatch(lane);
  }

 private:
  static constexpr size_t kBatch = 256;
  struct Batch {
    QueuedLine* slots[kBatch];
    size_t count = 0;
  };

  void returnBatch(size_t lane) {
    Batch& batch = m_batches[lane];
    if (batch.count == 0) return;
    m_exchange.returnSlots(lane, batch.slots, batch.count);
    batch.count = 0;
  }

  LogExchange& m_exchange;
  Batch m_batches[LogExchange::kLanes];
};
