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
// How many free slots a lane that has run out borrows from another at most.
constexpr size_t kBorrowed = 512;

constexpr uint32_t kNoLane = ~0u;
// The calling thread's lane, given out in turn on its first call. Plain data: nothing
// to free at thread end.
thread_local uint32_t t_lane = kNoLane;
std::atomic<uint32_t> s_nextLane{0};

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

bool queuedBefore(const QueuedLine* a, const QueuedLine* b) { return a->sequence < b->sequence; }

}  // namespace

// ---- a lane ---------------------------------------------------------------------------

LogLane::~LogLane() { release(); }

bool LogLane::keepRecord(LogRecord* record) {
  if (m_records.size() >= kPoolMax) return false;
  m_records.push_back(record);
  m_recordCount.store(m_records.size(), std::memory_order_relaxed);
  return true;
}

QueuedLine* LogLane::popSlot() {
  if (m_freeSlots.empty()) return nullptr;
  QueuedLine* slot = m_freeSlots.back();
  m_freeSlots.pop_back();
  const size_t free = m_freeSlots.size();
  if (free > kFetchAhead) fetchForWriting(m_freeSlots[free - 1 - kFetchAhead]);
  // The pointers the next calls read, which the writer may have written.
  if (free > 2 * kFetchAhead) __builtin_prefetch(&m_freeSlots[free - 1 - 2 * kFetchAhead]);
  return slot;
}

void LogLane::push(QueuedLine* line, bool isLine, uint64_t number) {
  line->sequence = number;
  line->next = m_newest;
  m_newest = line;
  if (isLine) m_pushedLines.store(m_pushedLines.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
}

size_t LogLane::lendSlots(QueuedLine** slots, size_t count) {
  std::lock_guard<SpinLock> lock(m_lock);
  // From the bottom of the stack: the slots this lane would reach last.
  const size_t lent = std::min(count, m_freeSlots.size() / 2);
  std::copy(m_freeSlots.begin(), m_freeSlots.begin() + static_cast<std::ptrdiff_t>(lent), slots);
  m_freeSlots.erase(m_freeSlots.begin(), m_freeSlots.begin() + static_cast<std::ptrdiff_t>(lent));
  return lent;
}

void LogLane::release() {
  std::lock_guard<SpinLock> lock(m_lock);
  while (m_newest != nullptr) {
    QueuedLine* next = m_newest->next;
    LogExchange::freeLine(m_newest);
    m_newest = next;
  }
  for (LogRecord* record : m_records) delete record;
  m_records.clear();
  m_recordCount = 0;
  for (QueuedLine* slot : m_freeSlots) LogExchange::freeLine(slot);
  m_freeSlots.clear();
}

// ---- the exchange ---------------------------------------------------------------------

void LogExchange::freeLine(QueuedLine* line) {
  if (line->inSlot)
    ::operator delete(line, kSlotAlignment);
  else
    ::operator delete(line);
}

LogExchange::~LogExchange() { release(); }

uint32_t LogExchange::ownLane() {
  if (t_lane == kNoLane) t_lane = s_nextLane.fetch_add(1, std::memory_order_relaxed) % kLanes;
  return t_lane;
}

uint64_t LogExchange::pushedLines() const {
  uint64_t pushed = 0;
  for (const LogLane& lane : m_lanes) pushed += lane.m_pushedLines.load(std::memory_order_relaxed);
  return pushed;
}

LogRecord* LogExchange::takeRecord() {
  LogLane& lane = m_lanes[ownLane()];
  if (lane.m_recordCount.load(std::memory_order_relaxed) > 0) {
    std::lock_guard<SpinLock> lock(lane.m_lock);
    if (!lane.m_records.empty()) {
      LogRecord* record = lane.m_records.back();
      lane.m_records.pop_back();
      lane.m_recordCount.store(lane.m_records.size(), std::memory_order_relaxed);
      return record;
    }
  }
  return new LogRecord;
}

void LogExchange::giveRecord(LogRecord* record) {
  LogLane& lane = m_lanes[ownLane()];
  if (lane.m_recordCount.load(std::memory_order_relaxed) < kPoolMax) {
    std::lock_guard<SpinLock> lock(lane.m_lock);
    if (lane.keepRecord(record)) return;
  }
  delete record;
}

void LogExchange::pushInto(uint32_t laneIndex, QueuedLine* entry, bool isLine) {
  LogLane& lane = m_lanes[laneIndex];
  entry->lane = laneIndex;
  std::lock_guard<SpinLock> lock(lane.m_lock);
  lane.push(entry, isLine, m_sequence.fetch_add(1, std::memory_order_relaxed));
}

QueuedLine* LogExchange::borrowSlot(LogLane& lane) {
  QueuedLine* borrowed[kBorrowed];
  for (LogLane& other : m_lanes) {
    if (&other == &lane) continue;
    const size_t count = other.lendSlots(borrowed, kBorrowed);
    if (count == 0) continue;
    std::lock_guard<SpinLock> lock(lane.m_lock);
    lane.m_freeSlots.insert(lane.m_freeSlots.end(), borrowed + 1, borrowed + count);
    return borrowed[0];
  }
  return nullptr;
}

size_t LogExchange::queueLine(LogRecord* record) {
  const size_t textLength = static_cast<size_t>(record->textLength);
  const uint32_t laneIndex = ownLane();
  if (sizeof(QueuedLine) + textLength + 1 > kSlotSize) {
    QueuedLine* line = makeLine(sizeof(QueuedLine) + textLength + 1);
    copyLine(*record, *line);
    pushInto(laneIndex, line, true);
    giveRecord(record);
    return backlog();
  }
  LogLane& lane = m_lanes[laneIndex];
  std::unique_lock<SpinLock> lock(lane.m_lock);
  QueuedLine* line = lane.popSlot();
  if (line == nullptr) {
    // Past the lane's free slots: borrow some of another lane's, else allocate, in
    // either case without holding this lane's threads up.
    lock.unlock();
    line = borrowSlot(lane);
    if (line == nullptr) line = makeSlot();
    lock.lock();
  }
  // Numbered before the copy: the locked instruction then finds few stores to wait for.
  const uint64_t number = m_sequence.fetch_add(1, std::memory_order_relaxed);
  copyLine(*record, *line);
  line->lane = laneIndex;
  lane.push(line, true, number);
  const bool kept = lane.keepRecord(record);
  lock.unlock();
  if (!kept) delete record;
  return backlog();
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
  pushInto(ownLane(), change, false);
}

void LogExchange::takeAll(std::vector<QueuedLine*>& lines) {
  // Under every lane's lock at once: an entry numbered before another taken is taken
  // too, so merging by number never writes a line ahead of one queued before it.
  QueuedLine* newest[kLanes];
  for (LogLane& lane : m_lanes) lane.m_lock.lock();
  for (size_t i = 0; i < kLanes; ++i) {
    newest[i] = m_lanes[i].m_newest;
    m_lanes[i].m_newest = nullptr;
  }
  for (LogLane& lane : m_lanes) lane.m_lock.unlock();

  // Each lane's list is newest first and numbered in rising order when read backwards:
  // appended oldest first, every lane is a sorted run, merged into the runs before it.
  const auto from = static_cast<std::ptrdiff_t>(lines.size());
  for (QueuedLine* lane : newest) {
    const auto runStart = static_cast<std::ptrdiff_t>(lines.size());
    for (QueuedLine* line = lane; line != nullptr; line = line->next) lines.push_back(line);
    std::reverse(lines.begin() + runStart, lines.end());
    std::inplace_merge(lines.begin() + from, lines.begin() + runStart, lines.end(), queuedBefore);
  }
  // Counted once taken: until then the backlog only reads high.
  const auto taken = static_cast<uint64_t>(static_cast<std::ptrdiff_t>(lines.size()) - from);
  m_takenCount.store(m_takenCount.load(std::memory_order_relaxed) + taken, std::memory_order_release);
}

void LogExchange::returnSlots(size_t laneIndex, QueuedLine* const* slots, size_t count) {
  LogLane& lane = m_lanes[laneIndex];
  std::lock_guard<SpinLock> lock(lane.m_lock);
  // Beneath the top slots, which the last calls have fetched for writing already: the
  // next burst starts on those, and its calls fetch the returned ones ahead.
  const auto kept = static_cast<std::ptrdiff_t>(std::min(kFetchAhead, lane.m_freeSlots.size()));
  lane.m_freeSlots.insert(lane.m_freeSlots.end() - kept, slots, slots + count);
}

void LogExchange::prepare(size_t slots, size_t records) {
  for (LogLane& lane : m_lanes) {
    std::lock_guard<SpinLock> lock(lane.m_lock);
    lane.m_records.reserve(kPoolMax);  // giving a record back never grows the list
    // Room for every slot made ahead and as many made later before the stack grows,
    // whichever lanes they end up in.
    lane.m_freeSlots.reserve(lane.m_freeSlots.size() + 2 * slots);
  }
  for (size_t i = 0; i < records; ++i) {
    auto* record = new LogRecord;
    memset(record, 0, sizeof(LogRecord));
    LogLane& lane = m_lanes[i % kLanes];
    std::lock_guard<SpinLock> lock(lane.m_lock);
    lane.keepRecord(record);
  }
  for (size_t i = 0; i < slots; ++i) {
    QueuedLine* slot = makeSlot();
    memset(static_cast<void*>(slot + 1), 0, kSlotSize - sizeof(QueuedLine));
    LogLane& lane = m_lanes[i % kLanes];
    std::lock_guard<SpinLock> lock(lane.m_lock);
    lane.m_freeSlots.push_back(slot);
  }
}

void LogExchange::release() {
  for (LogLane& lane : m_lanes) lane.release();
  m_sequence.store(0, std::memory_order_relaxed);
  m_takenCount.store(0, std::memory_order_relaxed);
}
