#include "LogExchange.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>

namespace {

constexpr size_t kPoolMax = 200;
// Most lines fit a fixed slot, recycled without the allocator; a longer line is
// allocated to its size and freed once written. A slot is four whole cache lines, so
// fetching it ahead takes four fetches whatever the allocator's layout.
constexpr size_t kSlotSize = 256;
constexpr std::align_val_t kSlotAlignment{64};
// How many slots ahead of the one taken the next is fetched for writing.
constexpr size_t kFetchAhead = 8;

QueuedLine* makeLine(size_t size) {
  auto* line = new (::operator new(size)) QueuedLine;
  line->inSlot = false;
  line->text = reinterpret_cast<char*>(line + 1);
  return line;
}

// Written slots come back from the writer's cache; a caller's next locked instruction
// would wait for its stores to get them back, unless they were fetched for writing
// some calls ahead.
void fetchForWriting(const QueuedLine* slot) {
  const char* bytes = reinterpret_cast<const char*>(slot);
  for (size_t offset = 0; offset < kSlotSize; offset += 64) __builtin_prefetch(bytes + offset, 1);
}

QueuedLine* makeSlot() {
  auto* line = new (::operator new(kSlotSize, kSlotAlignment)) QueuedLine;
  line->inSlot = true;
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

void LogExchange::freeLine(QueuedLine* line) {
  if (line->inSlot)
    ::operator delete(line, kSlotAlignment);
  else
    ::operator delete(line);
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
    if (keepRecord(record)) return;
  }
  delete record;
}

bool LogExchange::keepRecord(LogRecord* record) {
  if (m_records.size() >= kPoolMax) return false;
  m_records.push_back(record);
  m_recordCount.store(m_records.size(), std::memory_order_relaxed);
  return true;
}

QueuedLine* LogExchange::popSlot() {
  if (m_freeSlots.empty()) return nullptr;
  QueuedLine* slot = m_freeSlots.back();
  m_freeSlots.pop_back();
  const size_t free = m_freeSlots.size();
  if (free > kFetchAhead) fetchForWriting(m_freeSlots[free - 1 - kFetchAhead]);
  // The pointers the next calls read, which the writer may have written.
  if (free > 2 * kFetchAhead) __builtin_prefetch(&m_freeSlots[free - 1 - 2 * kFetchAhead]);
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
    QueuedLine* line = makeLine(sizeof(QueuedLine) + textLength + 1);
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
    line = makeSlot();
    lock.lock();
  }
  copyLine(*record, *line);
  const size_t queued = push(line, true);
  const bool kept = keepRecord(record);
  lock.unlock();
  if (!kept) delete record;
  return queued;
}

void LogExchange::queueChange(int32_t id, RecordKind kind, int32_t value, const std::string& text) {
  QueuedLine* change = makeLine(sizeof(QueuedLine) + text.size() + 1);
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
  // Beneath the top slots, which the last calls have fetched for writing already: the
  // next burst starts on those, and its calls fetch the returned ones ahead.
  const auto kept = static_cast<std::ptrdiff_t>(std::min(kFetchAhead, m_freeSlots.size()));
  m_freeSlots.insert(m_freeSlots.end() - kept, slots, slots + count);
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
    QueuedLine* slot = makeSlot();
    memset(static_cast<void*>(slot + 1), 0, kSlotSize - sizeof(QueuedLine));
    m_freeSlots.push_back(slot);
  }
}

void LogExchange::release() {
  std::lock_guard<SpinLock> lock(m_lock);
  while (m_newest != nullptr) {
    QueuedLine* next = m_newest->next;
    freeLine(m_newest);
    m_newest = next;
  }
  m_size.store(0, std::memory_order_relaxed);
  for (LogRecord* record : m_records) delete record;
  m_records.clear();
  m_recordCount = 0;
  for (QueuedLine* slot : m_freeSlots) freeLine(slot);
  m_freeSlots.clear();
}
