// What the package worker has to do for the game the configuration describes, decided
// at start from the files' metadata: nothing, an install, a repair, an update, or the
// end of an update that was cut short.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "CfgCheck.h"
#include "GameUpdate.h"
#include "InstallRecord.h"

enum class GameWork { None, Install, Repair, Update, FinishUpdate };

struct GamePlan {
  GameWork work = GameWork::None;
  // What is installed, where a record says; after an interrupted update, what its
  // finish installs.
  std::optional<InstallRecord> record;
  std::vector<std::string> damaged;  // Repair: the recorded files to restore
  // FinishUpdate; an Update with a journal finishes that one before it starts.
  std::optional<UpdateJournal> journal;
};

// Logs one line when the game is damaged, one when an update starts and one when an
// interrupted update is to be finished; when the configuration names another version
// than that one, the plan is an update that finishes it first. A game without a record
// is checked as before: present when its executable is.
GamePlan planGameWork(const DownloadConfig& config);
