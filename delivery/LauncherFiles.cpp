#include "LauncherFiles.h"

#include <algorithm>
#include <vector>

#include "FileSystem.h"
#include "InstallLayout.h"

namespace {

// The folder names of a relative path, "." and empty ones left out.
std::vector<std::string> components(const std::string& path) {
  std::vector<std::string> parts;
  for (size_t start = 0; start <= path.size();) {
    const size_t end = std::min(path.find_first_of("/\\", start), path.size());
    const std::string part = path.substr(start, end - start);
    if (!part.empty() && part != ".") parts.push_back(part);
    start = end + 1;
  }
  return parts;
}

// True when `name` ends in `suffix`, compared as the platform compares names.
bool endsInName(const std::string& name, const std::string& suffix) {
  for (size_t dot = name.find('.', 1); dot != std::string::npos; dot = name.find('.', dot + 1))
    if (sameFileName(name.substr(dot), suffix)) return true;
  return false;
}

}  // namespace

bool isLauncherFileName(const std::string& name, const std::string& gamePath) {
  // A package stored under a kept name would be taken for, or replaced by, the
  // launcher's own file: the codec library would even be loaded into the launcher.
  for (const KeptName& kept : keptDataFolderNames()) {
    const auto matches = [&](const std::string& text) {
      return kept.ending ? endsInName(name, text) : sameFileName(name, text);
    };
    if (matches(kept.text) || (!kept.aside.empty() && matches(kept.text + std::string(kept.aside)))) return true;
  }
  // A package file in place of the game folder would keep the game from ever being
  // extracted, also after the configuration is mended.
  const bool relative =
      !gamePath.empty() && gamePath.find_first_of("/\\") != 0 && gamePath.find(':') == std::string::npos;
  const std::vector<std::string> parts = components(gamePath);
  return relative && parts.size() >= 2 && sameFileName(parts[0], KVR_DATA_FOLDER) && sameFileName(parts[1], name);
}
