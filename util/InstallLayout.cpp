#include "InstallLayout.h"

#include "FileSystem.h"

std::string dataFolderPath(std::string_view name) { return std::string(kDataFolder).append(name); }

std::vector<KeptName> keptDataFolderNames() {
  const std::string_view codecPath = kCodecLibraryFile;
  const std::string library(codecPath.substr(codecPath.find_last_of("/\\") + 1));
  // Each kept file with the temporary name of its whole-file write (the log folder's too,
  // one rule for all); the package record is written aside under a suffix of its own.
  return {
      {library, false, kWritingSuffix},
      {KVR_LOG_FOLDER, false, kWritingSuffix},
      {kConfigTimestampName, false, kWritingSuffix},
      {kInstallRecordName, false, kWritingSuffix},
      {kUpdateJournalName, false, kWritingSuffix},
      {kReportSpoolName, false, kWritingSuffix},
      {kReportSpoolLockName, false, {}},
      {kStagingSuffix, true, {}},
      {kReplacedSuffix, true, {}},
      {kPackageRecordSuffix, true, kPackageRecordAsideSuffix},
  };
}
