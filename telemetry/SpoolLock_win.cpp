/*
 * Windows form of the byte lock: a handle opened for sharing and one exclusive byte-range lock at
 * the slot's offset.
 */
#include "SpoolLock.h"

#include <windows.h>

SpoolLock::SpoolLock(const std::string& file, unsigned slot, bool wait) : m_slot(slot) {
  // Sharing read, write and delete lets other holders open the file; OPEN_ALWAYS makes it when
  // missing.
  const HANDLE handle =
      CreateFileA(file.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return;
  OVERLAPPED range{};
  range.Offset = slot;
  const DWORD flags = LOCKFILE_EXCLUSIVE_LOCK | (wait ? 0 : LOCKFILE_FAIL_IMMEDIATELY);
  if (!LockFileEx(handle, flags, 0, 1, 0, &range)) {
    CloseHandle(handle);
    return;
  }
  m_file = reinterpret_cast<std::intptr_t>(handle);
}

SpoolLock::~SpoolLock() {
  if (!held()) return;
  const HANDLE handle = reinterpret_cast<HANDLE>(m_file);
  OVERLAPPED range{};
  range.Offset = m_slot;
  UnlockFileEx(handle, 0, 1, 0, &range);
  CloseHandle(handle);
}
