// The rules for the names inside an archive: which item paths stay below the output
// folder and into which folder names they split, which link targets stay inside it.
// Paths come as the codec library reports them: '/' and the platform's `separator`
// (kPathSeparator) split them; any other character, a backslash on Linux too, is part
// of a name.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

bool isPathSeparator(wchar_t c, wchar_t separator);

// Why an item path is refused.
enum class PathFault {
  None,
  // Empty and absolute paths, drive letters and streams (any ':'), ".." and names of
  // dots and blanks only (Windows drops trailing dots and blanks).
  LeavesFolder,
  // U+0000 to U+001F or U+007F in a name.
  ControlCharacter,
  // A name Windows opens as a device wherever it stands: CON, PRN, AUX, NUL, COM1 to
  // COM9 and LPT1 to LPT9 (also with the superscript digits ¹ ² ³), in any letter case,
  // with any extension, trailing dots or blanks ("nul.txt", "Com1 .log").
  DeviceName,
};

struct ItemPathCheck {
  std::vector<std::wstring> parts;  // the names, when the path is accepted
  PathFault fault = PathFault::None;
  std::wstring faultyName;  // the name at fault, where the fault is one name's
};

// The names of an item path, empty and "." components left out, or the first fault
// found from its start.
ItemPathCheck checkItemPath(std::wstring_view path, wchar_t separator);

// True when a link `depth` folders below the output folder, pointing at `target`,
// stays inside it.
bool linkStaysInside(std::wstring_view target, std::size_t depth, wchar_t separator);

// The first `count` components joined by '/', ASCII letters in lower case: equal keys
// are one file on a case-insensitive file system, where "Kvr.EXE" and "kvr.exe" are one.
std::wstring foldedKey(const std::vector<std::wstring>& parts, std::size_t count);
