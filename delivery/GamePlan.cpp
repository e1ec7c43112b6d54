/*
 * Chooses the package worker's job at start, checking the cases in a fixed order: an interrupted
 * update journal, then a changed configured version, then damaged recorded files, then a missing
 * game executable.
 */
#include "GamePlan.h"

#include "ExtractPackage.h"
#include "Logger.h"
#include "TextConvert.h"

GamePlan planGameWork(const DownloadConfig& config) {
  GamePlan plan;
  const std::string& version = config.m_strVersion;
  plan.journal = readUpdateJournal();
  if (plan.journal) {
    logLine(LOG_INFO, "game update to version:", plan.journal->next.version, " interrupted, finishing it");
    // With a journal, an empty or matching configured version means finish; any other version
    // becomes an Update that carries the journal.
    if (version.empty() || version == plan.journal->next.version) {
      plan.work = GameWork::FinishUpdate;
      return plan;
    }
    // A newer version came out meanwhile: it follows from what the finish installs.
    plan.record = plan.journal->next;
  } else {
    plan.record = readInstallRecord();
  }
  // Without a record, any configured version means an update.
  if (!version.empty() && (!plan.record || plan.record->version != version)) {
    logLine(LOG_INFO, "game update from version:", plan.record ? plan.record->version : std::string(),
            " to version:", version);
    plan.work = GameWork::Update;
    return plan;
  }
  if (plan.record) {
    plan.damaged = damagedFiles(*plan.record, config.m_strPath);
    if (!plan.damaged.empty()) {
      logLine(LOG_INFO, "game damaged, files to restore:", plan.damaged.size(), ", first:", plan.damaged.front());
      plan.work = GameWork::Repair;
      return plan;
    }
  }
  // This point is also reached with no record and no configured version.
  if (!hasGameExecutable(FromAnsi(config.m_strPath))) plan.work = GameWork::Install;
  return plan;
}
