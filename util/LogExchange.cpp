#include "LogExchange.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>

namespace {

constexpr size_t kPoolMax = 200;
// Most lines fit a fixed slot, recycled without the allocator; a longer line is
// allocated to its size and freed once written.
constexpr size_t kSlotSize = 256;
// How many slots ahead of the one taken the next is fetched for writing.
constexpr size_t kFetchAhead = 8;

QueuedLine* makeLine(size_t size, bool inSlot) {
  auto* line = new (::operator new(size)) QueuedLine;
  line->inSlot = inSlot;
  line->text = reinterpret_cast<char*>(line + 1);
  return line;
}

void copyLine(const LogRecord& record, QueuedLine& line) {
  line.loggerId = record.loggerId;
  line.kind = record.kind;
  line.kindValue = record.kindValue;
  line.level = record.level;
  line.time = record.time;
  line.milliseconds = record.milliseconds;
  line.threadId = record.threadId;
  line.textLength = record.textLength;
  memcpy(line.text, record.text, static_cast<size_t>(record.textLength) + 1);
}

}  // namespace

void deleteQueuedLines(QueuedLine* line) {
  while (line != nullptr) {
    QueuedLine* next = line->next;
    ::operator delete(line);
    line = next;
  }
}

LogExchange::~LogExchange() { release(); }

LogRecord* LogExchange::takeRecord() {
  if (m_recordCount.load(std::memory_order_relaxed) > 0) {
    std::lock_guard<SpinLock> lock(m_lock);
    if (!m_records.empty()) {
      LogRecord* record = m_records.back();
      m_records.pop_back();
      m_recordCount.store(m_records.size(), std::memory_order_relaxed);
      return record;
    }
  }
  return new LogRecord;
}

void LogExchange::giveRecord(LogRecord* record) {
  if (m_recordCount.load(std::memory_order_relaxed) < kPoolMax) {
    std::lock_guard<SpinLock> lock(m_lock);
    m_records.push_back(record);
    m_recordCount.store(m_records.size(), std::memory_order_relaxed);
    return;
  }
  delete record;
}

QueuedLine* LogExchange::popSlot() {
  if (m_freeSlots.empty()) return nullptr;
  QueuedLine* slot = m_freeSlots.back();
  m_freeSlots.pop_back();
  if (m_freeSlots.size() > kFetchAhead) {
    // The header and a line of up to about 130 bytes, some calls ahead: the written
    // slots come back from the writer's cache, and a caller's next locked instruction
    // would otherwise wait for its stores to get them.
    const char* ahead = reinterpret_cast<const char*>(m_freeSlots[m_freeSlots.size() - 1 - kFetchAhead]);
    __builtin_prefetch(ahead, 1);
    __builtin_prefetch(ahead + 64, 1);
    __builtin_prefetch(ahead + 128, 1);
  }
  return slot;
}

size_t LogExchange::push(QueuedLine* line, bool isLine) {
  line->next = m_newest;
  m_newest = line;
  if (isLine) m_pushedLines.store(m_pushedLines.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
  const size_t queued = m_size.load(std::memory_order_relaxed) + 1;
  m_size.store(queued, std::memory_order_relaxed);
  return queued;
}

size_t LogExchange::queueLine(LogRecord* record) {
  const size_t textLength = static_cast<size_t>(record->textLength);
  if (sizeof(QueuedLine) + textLength + 1 > kSlotSize) {
    QueuedLine* line = makeLine(sizeof(QueuedLine) + textLength + 1, false);
    copyLine(*record, *line);
    size_t queued = 0;
    {
      std::lock_guard<SpinLock> lock(m_lock);
      queued = push(line, true);
    }
    giveRecord(record);
    return queued;
  }
  std::unique_lock<SpinLock> lock(m_lock);
  QueuedLine* line = popSlot();
  if (line == nullptr) {
    // Past the slots made ahead: allocate without holding the others up.
    lock.unlock();
    line = makeLine(kSlotSize, true);
    lock.lock();
  }
  line->inSlot = true;
  line->text = reinterpret_cast<char*>(line + 1);
  copyLine(*record, *line);
  const size_t queued = push(line, true);
  if (m_records.size() < kPoolMax) {
    m_records.push_back(record);
    m_recordCount.store(m_records.size(), std::memory_order_relaxed);
    record = nullptr;
  }
  lock.unlock();
  delete record;
  return queued;
}

void LogExchange::queueChange(int32_t id, RecordKind kind, int32_t value, const std::string& text) {
  QueuedLine* change = makeLine(sizeof(QueuedLine) + text.size() + 1, false);
  change->loggerId = id;
  change->kind = kind;
  change->kindValue = value;
  change->level = LOG_DEBUG;
  change->time = 0;
  change->milliseconds = 0;
  change->threadId = 0;
  change->textLength = static_cast<int32_t>(text.size());
  memcpy(change->text, text.data(), text.size());
  change->text[text.size()] = '\0';
  std::lock_guard<SpinLock> lock(m_lock);
  push(change, false);
}

void LogExchange::takeAll(std::vector<QueuedLine*>& lines) {
  QueuedLine* newest = nullptr;
  {
    std::lock_guard<SpinLock> lock(m_lock);
    newest = m_newest;
    m_newest = nullptr;
    m_size.store(0, std::memory_order_relaxed);
  }
  const size_t from = lines.size();
  for (QueuedLine* line = newest; line != nullptr; line = line->next) lines.push_back(line);
  std::reverse(lines.begin() + static_cast<std::ptrdiff_t>(from), lines.end());
}

void LogExchange::returnSlots(QueuedLine* const* slots, size_t count) {
  std::lock_guard<SpinLock> lock(m_lock);
  m_freeSlots.insert(m_freeSlots.end(), slots, slots + count);
}

void LogExchange::prepare(size_t slots, size_t records) {
  std::lock_guard<SpinLock> lock(m_lock);
  m_records.reserve(kPoolMax);  // giving a record back never grows the list
  for (size_t i = 0; i < records; ++i) {
    auto* record = new LogRecord;
    memset(record, 0, sizeof(LogRecord));
    m_records.push_back(record);
  }
  m_recordCount.store(m_records.size(), std::memory_order_relaxed);
  // Room for every slot made ahead and as many made later before the stack grows.
  m_freeSlots.reserve(m_freeSlots.size() + 2 * slots);
  for (size_t i = 0; i < slots; ++i) {
    QueuedLine* slot = makeLine(kSlotSize, true);
    memset(static_cast<void*>(slot), 0, kSlotSize);
    m_freeSlots.push_back(slot);
  }
}

void LogExchange::release() {
  std::lock_guard<SpinLock> lock(m_lock);
  deleteQueuedLines(m_newest);
  m_newest = nullptr;
  m_size.store(0, std::memory_order_relaxed);
  for (LogRecord* record : m_records) delete record;
  m_records.clear();
  m_recordCount = 0;
  for (QueuedLine* slot : m_freeSlots) ::operator delete(slot);
  m_freeSlots.clear();
}
