/*
 * Implements the same extraction file operations with Win32 calls. Wide paths are passed on
 * unchanged, and handles are kept in the `std::intptr_t` fields. The -1 used for "none" is also
 * INVALID_HANDLE_VALUE. Failures leave their cause in the thread's last error, which finish and
 * makeItemFolder restore or set on purpose so that lastFailureWasNoSpace reads the failure that
 * matters. Folder-level queries climb through atNearestFolder to the nearest folder that exists.
 * Junctions and other reparse points are never entered.
 */
#include "ExtractFiles.h"

#include "FileSystem.h"
#include "FileSystem_win.h"
#include "Scoped_win.h"

#include <windows.h>

const wchar_t kPathSeparator = L'\\';

namespace {

// Attributes an archive may set; folder, link and device bits are the file system's.
constexpr DWORD kSettableAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                      FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_TEMPORARY |
                                      FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

HANDLE handleOf(std::intptr_t file) { return reinterpret_cast<HANDLE>(file); }

// The 64-bit value is split into halves. Example: 0x0000000100000002 gives high 1 and low 2.
FILETIME toFileTime(std::uint64_t value) {
  FILETIME time;
  time.dwLowDateTime = static_cast<DWORD>(value & 0xFFFFFFFFu);
  time.dwHighDateTime = static_cast<DWORD>(value >> 32);
  return time;
}

bool isRealFolder(DWORD attributes) {
  // INVALID_FILE_ATTRIBUTES has every bit set, including the folder bit, so it must be ruled out
  // first.
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
         (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
}

// Calls `look` with `path`, then with each parent folder in turn while the last one did
// not exist; true once a call succeeded.
template <typename Look>
bool atNearestFolder(const std::wstring& path, const Look& look) {
  std::wstring folder = path;
  for (;;) {
    if (look(folder.empty() ? L"." : folder.c_str())) return true;
    const DWORD error = GetLastError();
    // Only "not found" errors climb, so each `look` must leave the last error as its failing call
    // set it.
    if ((error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) || folder.empty()) return false;
    // Both separators are accepted, and the search starts at size − 2 to pass over a trailing one.
    // The parent keeps its trailing separator. Example: "C:\a\b" becomes "C:\a\", then "C:\".
    const std::size_t separator = folder.find_last_of(L"\\/", folder.size() > 1 ? folder.size() - 2 : 0);
    if (separator == std::wstring::npos)
      folder.clear();
    else
      folder.erase(separator + 1);
  }
}

}  // namespace

InputFile::~InputFile() {
  if (m_file != -1) CloseHandle(handleOf(m_file));
}

bool InputFile::open(const std::wstring& path) {
  // Other programs may read the archive while it is open, but may not write to it or delete it.
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  m_file = reinterpret_cast<std::intptr_t>(file);
  return true;
}

bool InputFile::read(void* data, std::uint32_t size, std::uint32_t& done) {
  DWORD count = 0;
  const BOOL ok = ReadFile(handleOf(m_file), data, size, &count, nullptr);
  // At the end of the file, ReadFile succeeds with a count of 0, which gives the `done` of 0 the
  // header promises.
  done = count;
  return ok != FALSE;
}

bool InputFile::seek(std::int64_t offset, std::uint32_t origin, std::uint64_t& position) {
  if (origin > 2) return false;
  LARGE_INTEGER distance;
  distance.QuadPart = offset;
  LARGE_INTEGER result;
  // `origin` is passed on directly because FILE_BEGIN, FILE_CURRENT and FILE_END are 0, 1 and 2.
  if (!SetFilePointerEx(handleOf(m_file), distance, &result, origin)) return false;
  position = static_cast<std::uint64_t>(result.QuadPart);
  return true;
}

OutputFile::~OutputFile() {
  if (m_file != -1) CloseHandle(handleOf(m_file));
}

bool OutputFile::create(const std::wstring& path) {
  // A leftover of an earlier run may be read-only or a link: remove it, never follow it.
  clearReadOnly(path);
  // DeleteFileW removes a symbolic link itself, not its target. A missing parent folder reports
  // ERROR_PATH_NOT_FOUND, and create returns false.
  if (!DeleteFileW(path.c_str()) && GetLastError() != ERROR_FILE_NOT_FOUND) return false;
  // CREATE_NEW fails if anything reappeared at the path. Share mode 0 keeps other openers out
  // while the file is written.
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  m_file = reinterpret_cast<std::intptr_t>(file);
  m_path = path;
  return true;
}

void OutputFile::abandon() {
  if (m_file != -1) CloseHandle(handleOf(m_file));
  m_file = -1;
}

bool OutputFile::write(const void* data, std::uint32_t size) { return writeAll(m_file, data, size); }

bool OutputFile::finish(const ItemMetadata& metadata) {
  HANDLE file = handleOf(m_file);
  // The member is cleared first so that the destructor never closes the handle a second time.
  m_file = -1;
  bool ok = true;
  if (metadata.modified) {
    const FILETIME modified = toFileTime(*metadata.modified);
    // Only the last write time is set; the creation and access times are left as they are.
    ok = SetFileTime(file, nullptr, nullptr, &modified) != FALSE;
  }
  // The error is saved because CloseHandle may overwrite it. It is restored at the end so that a
  // SetFileTime or SetFileAttributesW failure stays readable.
  DWORD error = GetLastError();
  if (!CloseHandle(file)) return false;
  if (ok && metadata.attributes) {
    // The attributes are applied by path after the handle is closed, using the path kept by
    // create. Example: the Unix-mode value 0x81ED8000 masks to 0, so nothing is changed.
    const DWORD attributes = *metadata.attributes & kSettableAttributes;
    if (attributes != 0) {
      ok = SetFileAttributesW(m_path.c_str(), attributes) != FALSE;
      error = GetLastError();
    }
  }
  SetLastError(error);
  return ok;
}

bool makeItemFolder(const std::wstring& path, bool& made) {
  made = CreateDirectoryW(path.c_str(), nullptr) != FALSE;
  if (made) return true;
  if (GetLastError() != ERROR_ALREADY_EXISTS) return false;
  // A junction or folder link carries the reparse-point bit, so it counts as taken.
  if (isRealFolder(GetFileAttributesW(path.c_str()))) return true;
  // The error is set again so that the failure reads as "name taken", whatever GetFileAttributesW
  // left behind.
  SetLastError(ERROR_ALREADY_EXISTS);
  return false;
}

void finishFolder(const std::wstring& path, const ItemMetadata& metadata) {
  // Nothing is applied to a file, a link or a missing path.
  if (!isRealFolder(GetFileAttributesW(path.c_str()))) return;
  if (metadata.modified) {
    // FILE_FLAG_BACKUP_SEMANTICS is needed to open a folder. FILE_FLAG_OPEN_REPARSE_POINT keeps a
    // link swapped in from being followed. Failures here are ignored.
    const ScopedHandle folder(CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                          nullptr, OPEN_EXISTING,
                                          FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (folder.valid()) {
      const FILETIME modified = toFileTime(*metadata.modified);
      SetFileTime(folder.get(), nullptr, nullptr, &modified);
    }
  }
  if (metadata.attributes) {
    // Read-only means nothing for a folder's content; it is left out, as the shell does.
    const DWORD attributes = *metadata.attributes & kSettableAttributes & ~DWORD{FILE_ATTRIBUTE_READONLY};
    if (attributes != 0) SetFileAttributesW(path.c_str(), attributes | FILE_ATTRIBUTE_DIRECTORY);
  }
}

bool replaceFile(const std::wstring& from, const std::wstring& to) {
  clearReadOnly(to);
  return MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) != FALSE;
}

bool removeFile(const std::wstring& path) {
  clearReadOnly(path);
  // Both "not found" errors count as nothing left.
  return DeleteFileW(path.c_str()) || GetLastError() == ERROR_FILE_NOT_FOUND || GetLastError() == ERROR_PATH_NOT_FOUND;
}

bool removeEmptyFolder(const std::wstring& path) {
  // A junction is removed whatever its target holds: only real folders are asked.
  return isRealFolder(GetFileAttributesW(path.c_str())) && RemoveDirectoryW(path.c_str());
}

// A link is reported by its own attributes, so even a dangling link counts as present.
bool existsAt(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

bool lastFailureWasNoSpace() {
  const DWORD error = GetLastError();
  return error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL;
}

bool isRegularFileAt(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  // Anything that is neither a folder nor a device counts as a file.
  return attributes != INVALID_FILE_ATTRIBUTES &&
         (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) == 0;
}

std::optional<std::uint64_t> regularFileSize(const std::wstring& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data) ||
      (data.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) != 0)
    return std::nullopt;
  // The halves are joined. Example: high 1 and low 16 give 4,294,967,312 bytes.
  return (std::uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow;
}

bool removeFolderTree(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES)
    return GetLastError() == ERROR_FILE_NOT_FOUND || GetLastError() == ERROR_PATH_NOT_FOUND;
  // A junction or folder link is removed itself; what it points to is not entered.
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return removeFile(path);
  // A folder that is a reparse point is not listed; RemoveDirectoryW below removes the link
  // itself.
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
    WIN32_FIND_DATAW found{};
    const HANDLE search = FindFirstFileW((path + L"\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
      do {
        const std::wstring name = found.cFileName;
        // Each child's result is ignored. The final RemoveDirectoryW fails while anything remains,
        // so a leftover still shows in the return value.
        if (name != L"." && name != L"..") removeFolderTree(path + L"\\" + name);
      } while (FindNextFileW(search, &found));
      FindClose(search);
    }
  }
  clearReadOnly(path);
  return RemoveDirectoryW(path.c_str()) || GetLastError() == ERROR_FILE_NOT_FOUND;
}

std::optional<std::uint64_t> freeSpace(const std::wstring& path) {
  std::optional<std::uint64_t> free;
  atNearestFolder(path, [&free](const wchar_t* folder) {
    ULARGE_INTEGER available{};
    // The first output is the space available to the calling user, which takes a disk quota into
    // account.
    if (!GetDiskFreeSpaceExW(folder, &available, nullptr, nullptr)) return false;
    free = available.QuadPart;
    return true;
  });
  return free;
}

bool onOneVolume(const std::wstring& a, const std::wstring& b) {
  const auto volume = [](const std::wstring& path) {
    std::wstring found;
    atNearestFolder(path, [&found](const wchar_t* folder) {
      // Asked of the nearest folder that exists, as the free space is: a path not made
      // yet has no volume of its own.
      if (GetFileAttributesW(folder) == INVALID_FILE_ATTRIBUTES) return false;
      wchar_t root[MAX_PATH + 1];
      // The volume's mount point is fetched. Example: "C:\Games\x" gives "C:\".
      if (!GetVolumePathNameW(folder, root, MAX_PATH + 1)) return false;
      found = root;
      return true;
    });
    return found;
  };
  const std::wstring first = volume(a);
  const std::wstring second = volume(b);
  // Volume roots are compared without case. A volume that could not be learnt comes back empty and
  // counts as shared.
  return first.empty() || second.empty() || lstrcmpiW(first.c_str(), second.c_str()) == 0;
}
