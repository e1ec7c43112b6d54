// Where the launcher lives: the fixed install folder, the data folder in it with every
// name the launcher keeps there, and the files it carries into the install folder. Each
// name is spelled here once; paths are narrow text, as in FileSystem.h.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// The launcher's data folder in the install folder (the package, the codec library,
// the logs, the game folder's usual place) and the logger's folder in it. Macros, so
// that the paths and texts made of them are constants too.
#define KVR_DATA_FOLDER "kvr"
#define KVR_LOG_FOLDER "logs"

// The fixed install folder (Windows "C:\Games\velmora\kvr"; Linux "Games/velmora/kvr"
// below $HOME, else below the account's home folder).
std::string installFolder();

// The data folder as the paths in it begin, relative to the install folder: the
// package is stored there under the configuration's "packageName".
inline constexpr char kDataFolder[] = "./" KVR_DATA_FOLDER "/";

// The data folder's own files: the newest signed configuration's timestamp the launcher
// has accepted from each signing key (so that an older signed document, a rollback, is
// refused), the record of the installed game and the journal of an update being applied.
inline constexpr char kConfigTimestampName[] = "PCDownloadCfg.timestamp";
inline constexpr char kInstallRecordName[] = "install.record";
inline constexpr char kUpdateJournalName[] = "update.journal";
// The reports the collector has not taken yet, and the lock by which the launchers
// sharing them take turns.
inline constexpr char kReportSpoolName[] = "reports.spool";
inline constexpr char kReportSpoolLockName[] = "reports.spool.lock";
// The game folder an update stages beside when the configured one names no folder of its own.
inline constexpr char kDefaultGameFolderName[] = "game";
// The folders beside the game folder: the staged version and the files it replaced
// until the apply is done.
inline constexpr char kStagingSuffix[] = ".staging";
inline constexpr char kReplacedSuffix[] = ".replaced";
// What a package's resume record adds to the package's name, and the record's copy in
// writing to the record's.
inline constexpr char kPackageRecordSuffix[] = ".resume";
inline constexpr char kPackageRecordAsideSuffix[] = ".tmp";

// "./kvr/" + `name`.
std::string dataFolderPath(std::string_view name);

// The codec library ("./kvr/7za.dll" / "./kvr/7z.so") in the data folder and the uninstaller
// ("uninst.exe" / "uninst"), relative to the install folder: provisioning writes
// them there and the archive layer loads the library.
extern const char kCodecLibraryFile[];
extern const char kUninstallerFile[];

// A name the launcher keeps in the data folder: the name itself or, for an ending, any
// name ending in it after its first character ("kvr.7z.resume"); `aside` is what its
// copy in writing adds, empty when it has none.
struct KeptName {
  std::string text;
  bool ending = false;
  std::string_view aside;
};

// Everything above that lives in the data folder (the game folder aside, which the
// configuration names).
std::vector<KeptName> keptDataFolderNames();
