/*
 * Implements the extraction's file operations with POSIX calls. Paths are converted to UTF-8,
 * files are kept as descriptors in the `std::intptr_t` fields with -1 for none, and every failure
 * leaves its cause in errno, which lastFailureWasNoSpace reads afterwards. An OutputFile goes
 * through create, any number of writes, then finish or abandon. finish sets the modification time,
 * then the permission bits, then closes. Free space and volume questions start at the path and
 * climb through atNearestFolder to the nearest folder that exists.
 */
#include "ExtractFiles.h"

#include "FileSystem.h"
#include "Utf8.h"

#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

const wchar_t kPathSeparator = L'/';

namespace {

constexpr std::uint32_t kUnixExtension = 0x8000;
constexpr std::uint32_t kReadOnly = 0x1;
// The Unix epoch as a FILETIME value, used to move between the two clocks.
constexpr std::uint64_t kUnixEpochAsFileTime = 116444736000000000ull;

timespec toTimespec(std::uint64_t fileTime) {
  timespec value{};
  // A time before the Unix epoch becomes zero seconds, which is the epoch itself.
  if (fileTime < kUnixEpochAsFileTime) return value;
  const std::uint64_t since = fileTime - kUnixEpochAsFileTime;
  value.tv_sec = static_cast<time_t>(since / 10000000u);
  // Example: the epoch plus 15,000,000 units gives 1 second and 5,000,000 × 100 = 500,000,000 ns.
  value.tv_nsec = static_cast<long>(since % 10000000u) * 100;
  return value;
}

// The permission bits the archive asks for; set-id and sticky bits are never taken
// from a downloaded archive.
std::optional<mode_t> archiveMode(std::uint32_t attributes, mode_t current) {
  // Only the nine permission bits of the high half are kept. Example: 0x81ED8000 has the high half
  // 0100755, which gives 0755.
  if ((attributes & kUnixExtension) != 0) return static_cast<mode_t>((attributes >> 16) & 0777);
  // Read-only takes the write bits off what is there. Example: 0644 & 0555 = 0444.
  if ((attributes & kReadOnly) != 0) return static_cast<mode_t>(current & 0555);
  return std::nullopt;
}

int fd(std::intptr_t file) { return static_cast<int>(file); }

// Calls `look` with `path`, then with each parent folder in turn while the last one did
// not exist; true once a call succeeded.
template <typename Look>
bool atNearestFolder(const std::wstring& path, const Look& look) {
  std::string folder = toUtf8(path);
  for (;;) {
    if (look(folder.empty() ? "." : folder.c_str())) return true;
    // Only ENOENT climbs, so each `look` must leave errno as its failing call set it. An empty
    // folder has no parent left to try.
    if (errno != ENOENT || folder.empty()) return false;
    // The search starts at size − 2 so that a trailing '/' is passed over. Example: "/a/b/"
    // becomes "/a", then "/"; for a relative "a/b", "a" comes next, then ".".
    const std::size_t slash = folder.find_last_of('/', folder.size() > 1 ? folder.size() - 2 : 0);
    if (slash == std::string::npos)
      folder.clear();
    else
      folder.erase(slash == 0 ? 1 : slash);
  }
}

}  // namespace

InputFile::~InputFile() {
  if (m_file != -1) close(fd(m_file));
}

bool InputFile::open(const std::wstring& path) {
  // O_CLOEXEC keeps the descriptor from being inherited by programs started later.
  const int file = ::open(toUtf8(path).c_str(), O_RDONLY | O_CLOEXEC);
  if (file < 0) return false;
  m_file = file;
  return true;
}

bool InputFile::read(void* data, std::uint32_t size, std::uint32_t& done) {
  ssize_t count;
  // A read cut short by a signal is retried. On an error, `done` is 0 and false is returned.
  do {
    count = ::read(fd(m_file), data, size);
  } while (count < 0 && errno == EINTR);
  done = count > 0 ? static_cast<std::uint32_t>(count) : 0;
  return count >= 0;
}

bool InputFile::seek(std::int64_t offset, std::uint32_t origin, std::uint64_t& position) {
  static constexpr int kWhence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
  // The check comes before the table lookup, so kWhence is never indexed past its three entries.
  if (origin > 2) return false;
  const off_t result = lseek(fd(m_file), static_cast<off_t>(offset), kWhence[origin]);
  if (result < 0) return false;
  position = static_cast<std::uint64_t>(result);
  return true;
}

OutputFile::~OutputFile() {
  if (m_file != -1) close(fd(m_file));
}

bool OutputFile::create(const std::wstring& path) {
  const std::string narrow = toUtf8(path);
  // unlink removes a file or a link itself and never its target. A folder at the path makes it
  // fail, so create returns false.
  if (unlink(narrow.c_str()) != 0 && errno != ENOENT) return false;
  // O_EXCL fails if anything appeared at the path after the unlink, so nothing is written through
  // a link put there. The mode 0666 is narrowed by the umask.
  const int file = ::open(narrow.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (file < 0) return false;
  m_file = file;
  m_path = path;
  return true;
}

void OutputFile::abandon() {
  if (m_file != -1) close(fd(m_file));
  m_file = -1;
}

bool OutputFile::write(const void* data, std::uint32_t size) { return writeAll(m_file, data, size); }

bool OutputFile::finish(const ItemMetadata& metadata) {
  const int file = fd(m_file);
  // The member is cleared first so that the destructor never closes the descriptor a second time,
  // whatever the outcome.
  m_file = -1;
  bool ok = true;
  if (metadata.modified) {
    // The access time is set to now; only the modification time comes from the archive.
    const timespec times[2] = {{0, UTIME_NOW}, toTimespec(*metadata.modified)};
    ok = futimens(file, times) == 0;
  }
  if (ok && metadata.attributes) {
    struct stat info {};
    ok = fstat(file, &info) == 0;
    // The mode is computed from the current permission bits, so a read-only item keeps what the
    // umask allowed, minus the write bits.
    const auto mode = archiveMode(*metadata.attributes, info.st_mode & 0777);
    if (ok && mode) ok = fchmod(file, *mode) == 0;
  }
  // errno is saved so that a futimens or fchmod failure is still visible after a successful close.
  // If close fails, its own errno stands.
  const int saved = errno;
  if (close(file) != 0) return false;
  errno = saved;
  return ok;
}

bool makeItemFolder(const std::wstring& path, bool& made) {
  made = false;
  const std::string narrow = toUtf8(path);
  if (mkdir(narrow.c_str(), 0777) == 0) {
    made = true;
    return true;
  }
  // lstat is used instead of stat so that a link to a folder counts as taken. errno is set to
  // ELOOP or ENOTDIR so that the caller sees which kind of item is in the way.
  if (errno != EEXIST) return false;
  struct stat info {};
  if (lstat(narrow.c_str(), &info) != 0) return false;
  if (S_ISDIR(info.st_mode)) return true;
  errno = S_ISLNK(info.st_mode) ? ELOOP : ENOTDIR;
  return false;
}

void finishFolder(const std::wstring& path, const ItemMetadata& metadata) {
  const std::string narrow = toUtf8(path);
  if (metadata.attributes) {
    struct stat info {};
    // chmod follows links, so the mode is applied only when lstat shows a real folder. Example: an
    // archive mode of 0555 becomes 0755.
    if (lstat(narrow.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
      // A folder keeps the owner's rights to enter and change it, so that a later
      // installation can replace its content.
      const auto mode = archiveMode(*metadata.attributes, info.st_mode & 0777);
      if (mode) chmod(narrow.c_str(), *mode | 0700);
    }
  }
  if (metadata.modified) {
    const timespec times[2] = {{0, UTIME_NOW}, toTimespec(*metadata.modified)};
    // AT_SYMLINK_NOFOLLOW changes a link's own time, not its target's. Failures here are ignored.
    utimensat(AT_FDCWD, narrow.c_str(), times, AT_SYMLINK_NOFOLLOW);
  }
}

bool replaceFile(const std::wstring& from, const std::wstring& to) {
  return rename(toUtf8(from).c_str(), toUtf8(to).c_str()) == 0;
}

// A path with nothing at it counts as removed.
bool removeFile(const std::wstring& path) { return unlink(toUtf8(path).c_str()) == 0 || errno == ENOENT; }

// rmdir fails on a folder that is not empty and on a link, so neither is touched.
bool removeEmptyFolder(const std::wstring& path) { return rmdir(toUtf8(path).c_str()) == 0; }

bool existsAt(const std::wstring& path) {
  struct stat info {};
  return lstat(toUtf8(path).c_str(), &info) == 0;
}

// This reads errno, so it must be called before any other call can change it.
bool lastFailureWasNoSpace() { return errno == ENOSPC || errno == EDQUOT; }

bool isRegularFileAt(const std::wstring& path) {
  struct stat info {};
  return stat(toUtf8(path).c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::optional<std::uint64_t> regularFileSize(const std::wstring& path) {
  struct stat info {};
  if (stat(toUtf8(path).c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  return static_cast<std::uint64_t>(info.st_size);
}

bool removeFolderTree(const std::wstring& path) {
  const std::string narrow = toUtf8(path);
  struct stat info {};
  // A path with nothing at it counts as removed; any other lstat failure returns false.
  if (lstat(narrow.c_str(), &info) != 0) return errno == ENOENT;
  // Depth first and physical: a folder's content goes before the folder, links are not entered.
  const auto removeOne = [](const char* entry, const struct stat*, int, FTW*) { return ::remove(entry) == 0 ? 0 : -1; };
  // ::remove deletes files and links and removes emptied folders. The first failure returns -1,
  // which stops the walk. 16 is the most descriptors nftw keeps open.
  return nftw(narrow.c_str(), removeOne, 16, FTW_DEPTH | FTW_PHYS) == 0;
}

std::optional<std::uint64_t> freeSpace(const std::wstring& path) {
  std::optional<std::uint64_t> free;
  atNearestFolder(path, [&free](const char* folder) {
    struct statvfs volume {};
    if (::statvfs(folder, &volume) != 0) return false;
    // f_bavail counts the blocks available to unprivileged users. Example: 1,000 blocks × 4,096
    // bytes = 4,096,000 bytes.
    free = static_cast<std::uint64_t>(volume.f_bavail) * volume.f_frsize;
    return true;
  });
  return free;
}

bool onOneVolume(const std::wstring& a, const std::wstring& b) {
  const auto device = [](const std::wstring& path) {
    std::optional<dev_t> found;
    atNearestFolder(path, [&found](const char* folder) {
      struct stat info {};
      if (stat(folder, &info) != 0) return false;
      found = info.st_dev;
      return true;
    });
    return found;
  };
  const std::optional<dev_t> first = device(a);
  const std::optional<dev_t> second = device(b);
  // When either device cannot be learnt, the two paths count as one volume.
  return !first || !second || *first == *second;
}
