#include "SpoolLock.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

// Open-file-description locks: unlike the classic record locks they belong to the open
// file, so two locks of one process exclude each other, and closing one file leaves
// the process's other locks alone.
SpoolLock::SpoolLock(const std::string& file, unsigned slot, bool wait) : m_slot(slot) {
  const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd == -1) return;
  struct flock range {};
  range.l_type = F_WRLCK;
  range.l_whence = SEEK_SET;
  range.l_start = static_cast<off_t>(slot);
  range.l_len = 1;
  int result;
  do result = ::fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &range);
  while (result == -1 && errno == EINTR);
  if (result == -1) {
    ::close(fd);
    return;
  }
  m_file = fd;
}

SpoolLock::~SpoolLock() {
  if (held()) ::close(static_cast<int>(m_file));
}
