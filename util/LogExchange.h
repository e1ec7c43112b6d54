// What producers and the writer thread hand each other: the records lines are composed
// in, the fixed-size slots their queued copies travel in, and the queue itself, all
// under one lock that is held for a few pointer moves and one short copy.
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
  bool inSlot;  // a recycled fixed-size slot, else allocated to its text
  char* text;   // the bytes right behind this header, text length plus a terminating zero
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

// A call takes the lock twice: once for a record, once to queue its line, where the
// record goes back, a slot is taken, the line copied into it, pushed and counted. Every
// one of those is a plain store under the lock; the locked instructions of a lock-free
// queue and its counters (three a line) cost more than the lock they would spare.
//
// Free slots are a stack of pointers, the most recently written on top, so a burst
// reuses the slots the writer has just handed back instead of cycling through all of
// them, and taking one reads only this array, never the slot. Slots are fetched for
// writing some calls ahead, so the caller that takes one does not wait for its memory.
//
// The queue is newest first; the writer takes it whole and walks it back into push
// order, so each thread's lines and setting changes keep their order.
class LogExchange {
 public:
  LogExchange() = default;
  ~LogExchange();
  LogExchange(const LogExchange&) = delete;
  LogExchange& operator=(const LogExchange&) = delete;

  // ---- producers

  // A pooled record, else a fresh one; left uninitialised: only used bytes are written.
  LogRecord* takeRecord();
  // Keeps the record for the next call, or frees it when 200 are pooled.
  void giveRecord(LogRecord* record);
  // Queues a copy of the composed line and takes the record back; returns the number
  // of entries queued with it. A line longer than a slot gets memory of its own size.
  size_t queueLine(LogRecord* record);
  // Queues a setting change, which is not a pushed line.
  void queueChange(int32_t id, RecordKind kind, int32_t value, const std::string& text);

  // Entries queued and not yet taken: an estimate read without the lock.
  size_t size() const { return m_size.load(std::memory_order_relaxed); }
  uint64_t pushedLines() const { return m_pushedLines.load(std::memory_order_relaxed); }

  // ---- the writer

  // Appends every entry queued so far to `lines`, oldest first.
  void takeAll(std::vector<QueuedLine*>& lines);
  // Hands back `count` written slots in one hold of the lock.
  void returnSlots(QueuedLine* const* slots, size_t count);
  // Frees a line's memory, a slot's or its own.
  static void freeLine(QueuedLine* line);

  // ---- start and stop

  // Makes `slots` slots and `records` records ahead, their memory touched, so that a
  // burst of up to that many queued lines neither allocates nor faults a page in.
  void prepare(size_t slots, size_t records);
  // Drops every entry still queued (records pushed by producers that raced with the
  // stop) and frees every pooled record and slot.
  void release();

 private:
  // The top free slot, under the lock; null when there is none.
  QueuedLine* popSlot();
  // Pushes a filled line and counts it, under the lock.
  size_t push(QueuedLine* line, bool isLine);
  // Pools the record unless 200 are pooled, under the lock; false when it was not kept.
  bool keepRecord(LogRecord* record);

  SpinLock m_lock;
  QueuedLine* m_newest = nullptr;  // under the lock
  std::atomic<size_t> m_size{0};   // written under the lock
  std::atomic<uint64_t> m_pushedLines{0};
  std::vector<LogRecord*> m_records;
  std::atomic<size_t> m_recordCount{0};
  std::vector<QueuedLine*> m_freeSlots;
};

// The writer's end of the slots: lines it has written, slots gathered and handed back
// in batches (one hold of the lock for many), lines of their own size freed at once.
// Only pointers are gathered: the writer never writes into a slot.
class WrittenLines {
 public:
  explicit WrittenLines(LogExchange& exchange) : m_exchange(exchange) {}
  ~WrittenLines() {
    for (size_t i = 0; i < m_count; ++i) LogExchange::freeLine(m_batch[i]);
  }
  WrittenLines(const WrittenLines&) = delete;
  WrittenLines& operator=(const WrittenLines&) = delete;

  void release(QueuedLine* line) {
    if (!line->inSlot) {
      LogExchange::freeLine(line);
      return;
    }
    m_batch[m_count++] = line;
    if (m_count == kBatch) returnAll();
  }
  // Hands every gathered slot back.
  void returnAll() {
    if (m_count == 0) return;
    m_exchange.returnSlots(m_batch, m_count);
    m_count = 0;
  }

 private:
  static constexpr size_t kBatch = 64;

  LogExchange& m_exchange;
  QueuedLine* m_batch[kBatch];
  size_t m_count = 0;
};
