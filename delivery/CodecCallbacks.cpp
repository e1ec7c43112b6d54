/*
 * Implements the objects the codec library calls while it opens and extracts: InStream forwards
 * reads and seeks to an InputFile, OpenCallback refuses any password, and ExtractCallback turns
 * each decoded item into a file below the root. For each item the library calls GetStream, pushes
 * blocks through the single OutStream into ExtractCallback::write according to the chosen sink,
 * then calls SetOperationResult. That call finishes the temporary file and moves it to its name,
 * or queues it when it is the final item. After a successful run complete() places the queued
 * items and sets folder metadata; abandon() and removeCreated() undo an interrupted run.
 */
#include "CodecCallbacks.h"

#include "ItemPath.h"
#include "Utf8.h"

#include <utility>

using namespace sevenzip;

namespace {

// A link's content is its target; anything longer is no link target.
constexpr std::size_t kLinkTargetLimit = 64 * 1024;

// Turns the library's per-item result code into the text kept as error(); any code not listed
// becomes "Unknown Error".
std::string operationMessage(std::int32_t result) {
  switch (result) {
    case kResultUnsupportedMethod: return "Unsupported Method";
    case kResultDataError: return "Data Error";
    case kResultCrcError: return "CRC Failed";
    case kResultUnavailable: return "Unavailable data";
    case kResultUnexpectedEnd: return "Unexpected end of data";
    case kResultDataAfterEnd: return "There are some data after the end of the payload data";
    case kResultIsNotArc: return "Is not archive";
    case kResultHeadersError: return "Headers Error";
    case kResultWrongPassword: return "Wrong password";
    default: return "Unknown Error";
  }
}

}  // namespace

// The count actually read is reported even when the read fails, so the library sees partial
// progress; a failed read becomes kFail.
HResult KVR_COMCALL InStream::Read(void* data, std::uint32_t size, std::uint32_t* processed) {
  std::uint32_t done = 0;
  const bool ok = m_file.read(data, size, done);
  if (processed != nullptr) *processed = done;
  return ok ? kOk : kFail;
}

// A seek the file refuses is returned as kInvalidArgument and leaves *position unchanged.
HResult KVR_COMCALL InStream::Seek(std::int64_t offset, std::uint32_t origin, std::uint64_t* position) {
  std::uint64_t at = 0;
  if (!m_file.seek(offset, origin, at)) return kInvalidArgument;
  if (position != nullptr) *position = at;
  return kOk;
}

// kAbort stops the open at once; the flag lets passwordAsked() tell this cause apart from other
// open failures.
HResult KVR_COMCALL OpenCallback::CryptoGetTextPassword(Bstr*) {
  m_passwordAsked = true;
  return kAbort;
}

// The owner accepts or refuses a block whole, so `processed` is either `size` or 0.
HResult KVR_COMCALL OutStream::Write(const void* data, std::uint32_t size, std::uint32_t* processed) {
  const HResult result = m_owner.write(data, size);
  if (processed != nullptr) *processed = result == kOk ? size : 0;
  return result;
}

ExtractCallback::ExtractCallback(const std::vector<ArchiveItem>& items, std::wstring root, bool writing,
                                 std::function<void(std::uint64_t, std::uint64_t)> progress)
    : m_items(items), m_root(std::move(root)), m_writing(writing), m_progress(std::move(progress)) {}

// Reports 0 of the total first, so progress can be shown before any bytes are decoded.
HResult KVR_COMCALL ExtractCallback::SetTotal(std::uint64_t total) {
  m_total = total;
  if (m_progress) m_progress(0, m_total);
  return kOk;
}

HResult KVR_COMCALL ExtractCallback::SetCompleted(const std::uint64_t* completed) {
  if (m_progress && completed != nullptr) m_progress(*completed, m_total);
  return kOk;
}

// Unlike OpenCallback, the refusal becomes the run's kept error message.
HResult KVR_COMCALL ExtractCallback::CryptoGetTextPassword(Bstr*) { return fail("Password is not defined"); }

HResult KVR_COMCALL ExtractCallback::GetStream(std::uint32_t index, ISequentialOutStream** stream,
                                               std::int32_t askMode) {
  *stream = nullptr;
  // Reset on every call, including calls that are not extractions, so SetOperationResult then
  // finds no current item and writes nothing.
  m_current = nullptr;
  m_sink = Sink::None;
  if (askMode != kAskExtract) return kOk;
  if (index >= m_items.size()) return fail("Unknown Error");
  const ArchiveItem& item = m_items[index];
  // Skipped items, and folders in a run that writes nothing, get a null stream and no current
  // item.
  if (item.skip || (item.isFolder && !m_writing)) return kOk;
  m_current = &item;
  // Without writing, the data is decoded into the Discard sink and dropped; result codes still
  // arrive in SetOperationResult.
  if (!m_writing) return open(Sink::Discard, stream);
  if (item.isFolder) {
    // A folder item creates its whole path, itself included, and is remembered so that complete()
    // can set its metadata.
    if (!makeFolders(item, item.parts.size())) return kAbort;
    m_folders.push_back(&item);
    return kOk;
  }
  // A file or link needs only its parent folders: with parts "a", "b", "c.txt" the folders "a" and
  // "a" + separator + "b" are made.
  if (!makeFolders(item, item.parts.size() - 1)) return kAbort;
  if (item.isLink) {
    m_linkTarget.clear();
    return open(Sink::Link, stream);
  }
  // Data goes to tempRelative, not to the real name; place() moves it there only after the item
  // succeeded, so a failing item never overwrites an existing file.
  if (!m_file.create(m_root + item.tempRelative)) {
    const bool full = lastFailureWasNoSpace();
    return failFile(full, "Cannot open output file " + toUtf8(m_root + item.relative));
  }
  return open(Sink::File, stream);
}

HResult KVR_COMCALL ExtractCallback::SetOperationResult(std::int32_t result) {
  // The sink is cleared before any return, so a stray Write after this point reaches Sink::None
  // and fails.
  const Sink sink = std::exchange(m_sink, Sink::None);
  if (result != kResultOk) {
    // Removes the half-written temporary file, if one is open, before reporting.
    discardCurrent();
    return fail(operationMessage(result));
  }
  // Nothing is on disk to finish for a skipped item, a test run or a discarded item.
  if (m_current == nullptr || sink == Sink::None || sink == Sink::Discard) return kOk;
  const ArchiveItem& item = *m_current;
  if (sink == Sink::Link) {
    // The target is judged from the depth of the link's own folder, parts.size() - 1.
    if (!linkStaysInside(fromUtf8(m_linkTarget), item.parts.size() - 1, kPathSeparator))
      return fail("Cannot extract " + quotedPath(item.rawPath) + ": the link points outside the output folder");
    // Links are never made: the item becomes a file holding its target, so nothing
    // written later can pass through it.
    if (!m_file.create(m_root + item.tempRelative)) {
      const bool full = lastFailureWasNoSpace();
      return failFile(full, "Cannot open output file " + toUtf8(m_root + item.relative));
    }
    if (!m_file.write(m_linkTarget.data(), static_cast<std::uint32_t>(m_linkTarget.size()))) {
      const bool full = lastFailureWasNoSpace();
      discardCurrent();
      return failFile(full, "Cannot write output file " + toUtf8(m_root + item.relative));
    }
  }
  // On failure the temporary file is removed, so nothing partial stays.
  if (!m_file.finish(item.metadata)) {
    const bool full = lastFailureWasNoSpace();
    removeFile(m_root + item.tempRelative);
    return failFile(full, "Cannot write output file " + toUtf8(m_root + item.relative));
  }
  // The final item is held back until complete(), so it appears under its name only after every
  // other item succeeded.
  if (item.isFinal) {
    m_pending.push_back(&item);
    return kOk;
  }
  if (!place(item)) {
    const bool full = lastFailureWasNoSpace();
    removeFile(m_root + item.tempRelative);
    return failFile(full, "Cannot replace output file " + toUtf8(m_root + item.relative));
  }
  return kOk;
}

// Routes each block by the current sink; Sink::None means no item is open, and the block is
// refused with kFail.
HResult ExtractCallback::write(const void* data, std::uint32_t size) {
  switch (m_sink) {
    case Sink::File:
      if (!m_file.write(data, size)) {
        const bool full = lastFailureWasNoSpace();
        return failFile(full, "Cannot write output file " + toUtf8(m_root + m_current->relative));
      }
      return kOk;
    case Sink::Link:
      // With 64 KiB already held, one more byte fails; an overlong target is reported as pointing
      // outside.
      if (m_linkTarget.size() + size > kLinkTargetLimit)
        return fail("Cannot extract " + quotedPath(m_current->rawPath) + ": the link points outside the output folder");
      m_linkTarget.append(static_cast<const char*>(data), size);
      return kOk;
    case Sink::Discard: return kOk;
    case Sink::None: break;
  }
  return kFail;
}

// Each pending item leaves the queue only once placed, so after a failure the rest stay for
// abandon() to delete.
void ExtractCallback::complete() {
  while (!m_pending.empty()) {
    const ArchiveItem& item = *m_pending.front();
    if (!place(item)) {
      const bool full = lastFailureWasNoSpace();
      failFile(full, "Cannot replace output file " + toUtf8(m_root + item.relative));
      return;
    }
    m_pending.erase(m_pending.begin());
  }
  // Folders are finished in the reverse of the order they were met.
  for (auto it = m_folders.rbegin(); it != m_folders.rend(); ++it)
    finishFolder(m_root + (*it)->relative, (*it)->metadata);
}

// Placed files stay; only the open temporary file and the queued final items go. The destructor
// runs this too.
void ExtractCallback::abandon() {
  discardCurrent();
  for (const ArchiveItem* item : m_pending) removeFile(m_root + item->tempRelative);
  m_pending.clear();
}

void ExtractCallback::removeCreated() {
  abandon();
  // Both lists are walked newest first; folders are recorded parents first, so a parent is only
  // tried after its children are gone.
  for (auto it = m_createdFiles.rbegin(); it != m_createdFiles.rend(); ++it) removeFile(*it);
  // Only emptied ones: a folder holding anything the run did not write stays.
  for (auto it = m_createdFolders.rbegin(); it != m_createdFolders.rend(); ++it) removeEmptyFolder(*it);
  m_createdFiles.clear();
  m_createdFolders.clear();
}

// The first failure wins: later messages, often consequences of the first abort, are dropped, but
// every call still returns kAbort.
HResult ExtractCallback::fail(std::string message) {
  if (m_error.empty()) m_error = std::move(message);
  return kAbort;
}

HResult ExtractCallback::failFile(bool full, std::string message) {
  // m_noSpace is set only together with the first message, so it always describes the kept error.
  if (m_error.empty()) m_noSpace = full;
  return fail(full ? std::move(message) + ": the disk is full" : std::move(message));
}

bool ExtractCallback::place(const ArchiveItem& item) {
  const std::wstring target = m_root + item.relative;
  // Existence is checked before the move, so a file that was there before is not recorded and
  // survives removeCreated().
  const bool fresh = !existsAt(target);
  if (!replaceFile(m_root + item.tempRelative, target)) return false;
  if (fresh) m_createdFiles.push_back(target);
  return true;
}

HResult ExtractCallback::open(Sink sink, ISequentialOutStream** stream) {
  m_sink = sink;
  // The library is handed a reference to the one OutStream and releases it when done, hence the
  // added reference.
  m_stream.AddRef();
  *stream = &m_stream;
  return kOk;
}

void ExtractCallback::discardCurrent() {
  // Only an open file has a temporary to remove; m_current is always set before a file is created.
  if (!m_file.isOpen()) return;
  m_file.abandon();
  removeFile(m_root + m_current->tempRelative);
}

// Creates the first `count` folders of the item's path, refusing any that is taken by
// a file or a link.
bool ExtractCallback::makeFolders(const ArchiveItem& item, std::size_t count) {
  std::wstring relative;
  for (std::size_t i = 0; i < count; ++i) {
    if (i != 0) relative += kPathSeparator;
    relative += item.parts[i];
    // Each prefix is handled once per run; only folders that did not exist before ("made") are
    // recorded for removal.
    if (m_madeFolders.count(relative) != 0) continue;
    bool made = false;
    if (!makeItemFolder(m_root + relative, made)) {
      const bool full = lastFailureWasNoSpace();
      failFile(full, "Cannot create folder " + toUtf8(m_root + relative));
      return false;
    }
    if (made) m_createdFolders.push_back(m_root + relative);
    m_madeFolders.insert(relative);
  }
  return true;
}
