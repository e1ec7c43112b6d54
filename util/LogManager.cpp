/*
 * Runs the logger as one process-wide instance. Producers ask acceptsLog, build a record with
 * newRecord (which writes the line header), append their text and hand it to pushRecord, which
 * ends the line and queues it in the shared exchange. The thread started by start() executes
 * run(): it drains the exchange through the writer, sleeps in polls that grow while nothing
 * arrives, and reloads the configuration on its interval. While that thread runs, setting changes
 * travel through the same queue as lines, so they apply between lines in order. stop() clears the
 * running flag, wakes the writer and joins it once the backlog is written.
 */
#include "LogManager.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>

#include "Console.h"
#include "FileSystem.h"
#include "FormatText.h"
#include "LogLine.h"
#include "SystemClock.h"

// Id 0 is the Main logger that the constructor registers.
int32_t mainLoggerId = 0;

namespace {

// Backlog length above which acceptsLog starts slowing producers down.
constexpr size_t kBackPressureStart = 20000;
// How long start() waits for the writer thread to signal that it runs; start() returns the result
// of that wait.
constexpr auto kStartWait = std::chrono::milliseconds(3000);
// Slots and records made at start: a burst of up to this many lines is queued without
// allocating (about 1.1 MB with the allocator's own bytes).
constexpr size_t kPreparedSlots = 4096;
constexpr size_t kPreparedRecords = 4;
// The writer polls the queue rather than being woken by every burst: a wake-up is a
// system call on the calling thread, and waking a sleeping core cost it about 30 us.
// The poll is short after a drain that found lines and doubles while nothing comes.
constexpr auto kBusyPoll = std::chrono::milliseconds(1);
// Cap on the doubling poll: after an empty drain it goes 1, 2, 4, 8, 16, 32, then stays at 50 ms.
constexpr auto kIdlePoll = std::chrono::milliseconds(50);
// Only a backlog this long, half the prepared slots, wakes a sleeping writer early, so
// that it drains before producers run out of slots.
constexpr size_t kWakeWriterAt = kPreparedSlots / 2;

// Keeps what follows the last slash or backslash and drops everything from the last dot, so
// "C:\bin\app.server.exe" gives "app.server"; an empty path gives "process".
std::string processNameFrom(const std::string& executable) {
  if (executable.empty()) return "process";
  const size_t slash = executable.find_last_of("\\/");
  std::string name = slash == std::string::npos ? executable : executable.substr(slash + 1);
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos) name.erase(dot);
  return name;
}

}  // namespace

// A function-local static is built on the first call and destroyed at program exit, and its
// destructor stops the writer.
ILogManager& ILogManager::instance() {
  static LogManager s_manager;
  return s_manager;
}

// Main is registered at id 0 and enabled; m_lastId starts at 0, so validId accepts only id 0 until
// CreateLogger adds more.
LogManager::LogManager() : m_processName(processNameFrom(executablePath())) {
  m_loggers[0].enable = true;
  m_loggers[0].key = "Main";
  m_loggers[0].name = "Main";
  m_ids["Main"] = 0;
}

// A running writer is stopped and joined; otherwise only the thread is joined.
LogManager::~LogManager() {
  if (m_running)
    stop();
  else
    joinThread();
}

// ---- records -------------------------------------------------------------------------

LogRecord* LogManager::newRecord(int32_t id, int32_t level) {
  // The record comes from the exchange's prepared records, and every field is reset because
  // records are reused.
  LogRecord* record = m_exchange.takeRecord();
  record->loggerId = id;
  record->level = level;
  record->kind = RECORD_LINE;
  record->kindValue = 0;
  record->textLength = 0;
  const auto now =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
          .count();
  // Splits epoch milliseconds into seconds and a remainder, so 5123 ms gives time 5 and
  // milliseconds 123.
  record->time = now / 1000;
  record->milliseconds = static_cast<uint32_t>(now % 1000);
  record->threadId = currentThreadId();

  // The header is written first, so the caller's text is appended after textLength.
  RecordStream stream(record->text, record->text + LOG_TEXT_SIZE);
  writeLineHeader(stream, record->time, record->milliseconds, record->threadId, level);
  record->textLength = stream.written();
  return record;
}

void LogManager::freeRecord(LogRecord* record) { m_exchange.giveRecord(record); }

bool LogManager::acceptsLog(int32_t id, int32_t level) {
  // Relaxed loads are enough here because a stale view only decides this one line, and pushRecord
  // checks the same filters again.
  if (!validId(id) || !m_running.load(std::memory_order_relaxed)) return false;
  const LoggerState& logger = m_loggers[id];
  if (!logger.enable.load(std::memory_order_relaxed) || level < logger.level.load(std::memory_order_relaxed))
    return false;

  // Above 20000 queued records producers are slowed down, linearly up to a certain
  // 100 ms sleep at 40000, rather than the queue being bounded.
  const size_t queued = m_exchange.backlog();
  if (queued <= kBackPressureStart) return true;
  // Worked values: 20001 queued gives rate 0, so the test below always passes and no one sleeps;
  // 30000 gives (3000000 - 2000000) / 20000 = 50, a 50% chance of a 50 ms sleep; 40000 or more
  // gives 100.
  unsigned rate = static_cast<unsigned>((queued * 100 - 2000000) / 20000);
  if (rate > 100) rate = 100;
  // The chance of sleeping is rate percent.
  if (static_cast<unsigned>(rand() % 100) >= rate) return true;
  // Above rate 50 the backlog is read again, and a writer that has already drained below the
  // threshold spares the sleep.
  if (rate > 50 && m_exchange.backlog() <= kBackPressureStart) return true;
  std::this_thread::sleep_for(std::chrono::milliseconds(rate));
  return true;
}

// Ownership of the record passes here in every case: a refused record is freed, an accepted one is
// queued. The filters are checked again because settings may change between newRecord and this
// call.
bool LogManager::pushRecord(LogRecord* record, const char* file, int line) {
  const int32_t id = record->loggerId;
  if (!validId(id) || !m_running.load(std::memory_order_relaxed) ||
      !m_loggers[id].enable.load(std::memory_order_relaxed) ||
      record->level < m_loggers[id].level.load(std::memory_order_relaxed)) {
    freeRecord(record);
    return false;
  }
  if (m_loggers[id].fileline.load(std::memory_order_relaxed) && file != nullptr) {
    const char* name = file;
    // The name is the part after the last separator, so "src/net/conn.cpp" gives "conn.cpp".
    for (const char* p = file; *p; ++p)
      if (*p == '\\' || *p == '/') name = p + 1;
    RecordStream stream(*record);
    stream << ' ' << name << ':' << line;
    record->textLength += stream.written();
  }
  // Truncation leaves room for "\r\n" and a terminating zero; textLength then counts the CR LF but
  // not the zero.
  if (record->textLength + 3 > LOG_TEXT_SIZE) record->textLength = LOG_TEXT_SIZE - 3;
  char* end = record->text + record->textLength;
  end[0] = '\r';
  end[1] = '\n';
  end[2] = '\0';
  record->textLength += 2;

  const size_t queued = m_exchange.queueLine(record);
  // The relaxed load spares producers an atomic exchange while the writer is busy, and only the
  // producer that flips m_writerIdle from true notifies. Notifying under m_idleMutex means the
  // wake cannot fall between the writer's predicate check and its wait.
  if (queued >= kWakeWriterAt && m_writerIdle.load(std::memory_order_relaxed) && m_writerIdle.exchange(false)) {
    std::lock_guard<std::mutex> lock(m_idleMutex);
    m_idleWake.notify_one();
  }
  return true;
}

// ---- loggers and settings ------------------------------------------------------------

int32_t LogManager::CreateLogger(const char* key) {
  // Keys are trimmed, and a key that already exists returns its id, so repeated calls are
  // harmless. New ids are handed out in sequence from 1.
  if (key == nullptr) return -1;
  const std::string trimmed = trimConfigText(key);
  const auto found = m_ids.find(trimmed);
  if (found != m_ids.end()) return found->second;
  const int32_t id = m_lastId + 1;
  // When the table is full, the call prints a fatal console line and returns -1.
  if (id >= LOGGER_MAX) {
    const char* message = "logger: CreateLogger can not create|writeover, because loggerid need < LOGGER_MAX! \r\n";
    m_console.print(message, LOG_FATAL);
    return -1;
  }
  m_ids[trimmed] = id;
  m_loggers[id].key = trimmed;
  m_loggers[id].name = trimmed;
  m_loggers[id].enable = true;
  // m_lastId is raised last, so validId accepts the new id only after its state is set.
  m_lastId = id;
  return id;
}

// Looks the key up exactly as given, without the trimming that CreateLogger applies.
int32_t LogManager::findLogger(const char* key) {
  if (key == nullptr) return -1;
  const auto found = m_ids.find(key);
  return found == m_ids.end() ? -1 : found->second;
}

bool LogManager::isLoggerEnabled(int32_t id) { return validId(id) && m_loggers[id].enable; }

uint32_t LogManager::activeLoggerCount() {
  uint32_t count = 0;
  for (int32_t id = 0; id <= m_lastId; ++id)
    if (m_loggers[id].enable) ++count;
  return count;
}

// Enabling takes effect for the next line at once. Disabling is queued, so lines already queued
// are still written.
bool LogManager::setLoggerEnabled(int32_t id, bool enable) {
  if (enable) {
    if (!validId(id)) return false;
    m_loggers[id].enable = true;
    return true;
  }
  return queueSettingChange(id, RECORD_ENABLE, 0, "");
}

bool LogManager::setLoggerName(int32_t id, const char* name) {
  if (name == nullptr || *name == '\0') return false;
  return queueSettingChange(id, RECORD_NAME, 0, name);
}

bool LogManager::setLoggerPath(int32_t id, const char* path) {
  if (path == nullptr || *path == '\0') return false;
  std::string folder = path;
  // A folder always ends in a separator: "logs" becomes "logs/", while "logs\" stays as it is.
  if (folder.back() != '\\' && folder.back() != '/') folder += '/';
  return queueSettingChange(id, RECORD_PATH, 0, folder);
}

bool LogManager::setLoggerLevel(int32_t id, int32_t level) {
  // Lowering takes effect for the next line at once; raising waits for the lines
  // already queued.
  if (validId(id) && level <= m_loggers[id].level) {
    m_loggers[id].level = level;
    return true;
  }
  return queueSettingChange(id, RECORD_LEVEL, level, "");
}

bool LogManager::setLoggerFileLine(int32_t id, bool on) { return queueSettingChange(id, RECORD_FILELINE, on, ""); }

bool LogManager::setLoggerDisplay(int32_t id, bool on) { return queueSettingChange(id, RECORD_DISPLAY, on, ""); }

bool LogManager::setLoggerOutFile(int32_t id, bool on) { return queueSettingChange(id, RECORD_OUTFILE, on, ""); }

bool LogManager::setLoggerLimitSize(int32_t id, uint32_t mebibytes) {
  // Zero means no limit and becomes the largest 32-bit unsigned value.
  const uint32_t limit = mebibytes == 0 ? 4294967295u : mebibytes;
  return queueSettingChange(id, RECORD_LIMITSIZE, static_cast<int32_t>(limit), "");
}

bool LogManager::setLoggerMonthDir(int32_t id, bool on) { return queueSettingChange(id, RECORD_MONTHDIR, on, ""); }

bool LogManager::setLoggerReserveTime(int32_t id, int64_t seconds) {
  // Clamps into the 32-bit range, so 5000000000 seconds becomes INT32_MAX.
  const int64_t clamped = seconds > INT32_MAX ? INT32_MAX : seconds;
  return queueSettingChange(id, RECORD_RESERVE, static_cast<int32_t>(clamped < INT32_MIN ? INT32_MIN : clamped), "");
}

bool LogManager::setReloadInterval(int32_t seconds) {
  m_reloadInterval = seconds;
  return true;
}

bool LogManager::queueSettingChange(int32_t id, RecordKind kind, int32_t value, const std::string& text) {
  // The text travels in a record's text buffer, so it must fit there together with its terminator.
  if (!validId(id) || text.size() >= static_cast<size_t>(LOG_TEXT_SIZE)) return false;
  if (!m_running) {
    applySettingChange(m_loggers[id], kind, value, text);
    return true;
  }
  // While the writer runs, changes travel through the queue so that they apply between
  // lines, in order.
  m_exchange.queueChange(id, kind, value, text);
  return true;
}

// ---- configuration -------------------------------------------------------------------

bool LogManager::configFromText(const std::string& text) { return applyConfigText(text, false); }

// Text whose checksum matches the last applied one returns true without applying anything. On a
// reload, sections whose key names no existing logger are skipped, while a first load creates
// them.
bool LogManager::applyConfigText(const std::string& text, bool reload) {
  const uint32_t checksum = configChecksum(text);
  if (checksum == m_configChecksum) return true;
  m_configChecksum = checksum;

  for (const auto& [sectionName, section] : parseConfigText(text)) {
    int32_t id = findLogger(section.key.c_str());
    if (id < 0) {
      if (reload) continue;
      id = CreateLogger(section.key.c_str());
      // A section whose logger cannot be created (table full) is skipped.
      if (id < 0) continue;
    }
    setLoggerEnabled(id, section.enable);
    setLoggerName(id, section.name.c_str());
    setLoggerPath(id, section.path.c_str());
    setLoggerLevel(id, section.level);
    setLoggerFileLine(id, section.fileline);
    setLoggerDisplay(id, section.display);
    setLoggerOutFile(id, section.outfile);
    setLoggerLimitSize(id, section.limitsize);
    setLoggerMonthDir(id, section.monthdir);
    // A configured reserve time is applied too, so that old files really are deleted.
    setLoggerReserveTime(id, section.reserve);
  }
  return true;
}

bool LogManager::readConfigFile(const std::string& path, std::string& text) {
  // Reads the whole file in binary, in 4 KiB chunks, and cuts the text at the first zero byte.
  FILE* file = fopen(path.c_str(), "rb");
  if (file == nullptr) {
    consoleWritePlain(" !!! !!! !!! !!!\r\n");
    consoleWritePlain(formatText(" !!! !!! logger load config file error. filename=%s  !!! !!! \r\n", path.c_str()));
    consoleWritePlain(" !!! !!! !!! !!!\r\n");
    return false;
  }
  text.clear();
  char buffer[4096];
  size_t count;
  while ((count = fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, count);
  fclose(file);
  const size_t zero = text.find('\0');
  if (zero != std::string::npos) text.erase(zero);
  return true;
}

bool LogManager::Config(const std::string& path) {
  // Only one configuration file is accepted. The path is stored before the read, so a failed read
  // still refuses later calls, while reloadConfig retries that path.
  if (!m_configPath.empty()) {
    consoleWritePlain(" !!! !!! !!! !!!\r\n");
    consoleWritePlain(
        formatText(" !!! !!! logger configure error: too many calls to Config. the old config file=%s,  the new config "
                   "file=%s !!! !!! \r\n",
                   m_configPath.c_str(), path.c_str()));
    consoleWritePlain(" !!! !!! !!! !!!\r\n");
    return false;
  }
  m_configPath = path;
  std::string text;
  return readConfigFile(path, text) && applyConfigText(text, false);
}

bool LogManager::reloadConfig() {
  if (m_configPath.empty()) return false;
  std::string text;
  // reload=true updates existing loggers only.
  return readConfigFile(m_configPath, text) && applyConfigText(text, true);
}

// ---- lifecycle and the writer thread -------------------------------------------------

bool LogManager::start() {
  if (m_running || threadStarted()) {
    m_console.print("logger already start \r\n", LOG_FATAL);
    return false;
  }
  // Resetting before the thread exists makes the post from run() count for this start.
  m_startSem.reset(0);
  // Slots and records are prepared before the thread starts, so that producers have them once
  // m_running turns true.
  m_exchange.prepare(kPreparedSlots, kPreparedRecords);
  if (!startThread()) {
    m_exchange.release();
    consoleWritePlain("logger: create logger thread error! \r\n");
    return false;
  }
  return m_startSem.wait(kStartWait);
}

bool LogManager::stop() {
  if (!m_running) return false;
  m_console.print("logger stopping \r\n", LOG_FATAL);
  {
    // Setting the flag under m_idleMutex keeps idleWait from checking its predicate and then
    // sleeping through the stop.
    std::lock_guard<std::mutex> lock(m_idleMutex);
    m_running = false;
  }
  m_idleWake.notify_all();
  // The writer exits only after it has written the whole backlog; see run().
  joinThread();
  // Records pushed by producers that raced with the stop are dropped, never written.
  m_exchange.release();
  return true;
}

void LogManager::logOwn(const char* message) { KVR_LOG_TO(*this, 0, LOG_ALARM, message); }

void LogManager::logLoggerSummary(int32_t id) {
  const LoggerState& logger = m_loggers[id];
  KVR_LOG_TO(*this, 0, LOG_ALARM, "logger id=", id, " key=", logger.key, " name=", logger.name, " path=", logger.path,
             " level=", logger.level.load(), " display=", logger.display);
}

// m_writerIdle is true only while the writer waits here, which is what lets pushRecord wake it.
void LogManager::idleWait(std::chrono::milliseconds poll) {
  std::unique_lock<std::mutex> lock(m_idleMutex);
  m_writerIdle = true;
  m_idleWake.wait_for(lock, poll, [this] { return !m_running || m_exchange.backlog() >= kWakeWriterAt; });
  m_writerIdle = false;
}

// m_running turns true on the writer thread itself, so acceptsLog refuses lines until then. The
// start-up lines are queued before the semaphore post, which makes them the first lines in the
// queue.
void LogManager::run() {
  {
    std::lock_guard<std::mutex> lock(m_idleMutex);
    m_running = true;
  }
  if (acceptsLog(0, LOG_ALARM)) logOwn("-----------------  logger thread started!   ----------------------------");
  for (int32_t id = 0; id <= m_lastId; ++id)
    if (m_loggers[id].enable && acceptsLog(0, LOG_ALARM)) logLoggerSummary(id);
  m_startSem.post();

  time_t lastReload = time(nullptr);
  auto poll = kBusyPoll;
  for (;;) {
    const bool wrote = m_writer.drain();
    // A drain that wrote something resets the poll to 1 ms; otherwise the poll doubles up to
    // kIdlePoll.
    poll = wrote ? kBusyPoll : std::min(poll * 2, kIdlePoll);
    idleWait(poll);
    // The loop exits only when the writer is stopped and the queue is empty; disableAll then
    // closes every file.
    if (!m_running && m_exchange.backlog() == 0) {
      m_writer.disableAll();
      return;
    }
    // An interval of 0 turns reloading off. A reload runs on this thread, at most once per
    // interval counted from the previous reload.
    if (m_reloadInterval != 0 && time(nullptr) - lastReload > m_reloadInterval) {
      reloadConfig();
      lastReload = time(nullptr);
    }
  }
}
