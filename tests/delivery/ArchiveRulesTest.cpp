// The rules for names inside an archive, the extraction plan and the IUnknown of our
// objects, without the codec library: item names in, verdict out. Both separators are
// tried on every platform, '\\' for the Windows library's paths and '/' for Linux,
// where a backslash is part of a name.
#include "BitException.h"
#include "CodecObject.h"
#include "ExtractPlan.h"
#include "ItemPath.h"
#include "Utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// A fault by its name in the tests' messages.
void PrintTo(PathFault fault, std::ostream* out) {
  // Indexed by the fault's underlying value, so these names must stay in the order of PathFault's
  // enumerators, with None first.
  const char* const names[] = {"None", "LeavesFolder", "ControlCharacter", "DeviceName"};
  *out << names[static_cast<int>(fault)];
}

namespace {

using Parts = std::vector<std::wstring>;

// Short names keep each table row on one line.
constexpr PathFault kLeaves = PathFault::LeavesFolder;
constexpr PathFault kControl = PathFault::ControlCharacter;
constexpr PathFault kDevice = PathFault::DeviceName;

// One path checked with one separator: parts is what an accepted path splits into, and fault is
// what a refused one reports.
struct PathCase {
  std::wstring path;
  wchar_t separator;
  Parts parts;  // empty: refused for `fault`
  PathFault fault = PathFault::None;
};

// Both fields are compared for every case, so a refused path has to come back with no parts and an
// accepted one with PathFault::None.
void expectVerdicts(const std::vector<PathCase>& cases) {
  for (const auto& test : cases) {
    // Both separators are ASCII, so the cast to char prints them unchanged; the path itself is
    // converted to UTF-8 for the trace.
    SCOPED_TRACE(toUtf8(test.path) + " with separator " + static_cast<char>(test.separator));
    const ItemPathCheck check = checkItemPath(test.path, test.separator);
    EXPECT_EQ(check.parts, test.parts);
    EXPECT_EQ(check.fault, test.fault);
  }
}

// The accepted rows show '.' and empty components dropped ('./a//b/.' gives a and b) and dots
// inside a name kept. These are refused as leaving the folder: any '..' component, even where it
// would come back inside ('a/../b'); a leading separator; an empty result; names made only of dots
// and spaces ('...', ' ', '. .'); and components with a colon ('C:x', 'file.txt:stream').
// Characters below 0x20, the NUL inside the counted string included, and 0x7f are control
// characters.
TEST(ItemPath, ItemPathsAreSplitOrRefused) {
  expectVerdicts({
      {L"a/b/c.txt", L'/', {L"a", L"b", L"c.txt"}},
      {L"a\\b\\c.txt", L'\\', {L"a", L"b", L"c.txt"}},
      {L"a/b\\c.txt", L'\\', {L"a", L"b", L"c.txt"}},
      {L"./a//b/.", L'/', {L"a", L"b"}},
      {L"..name/x..", L'/', {L"..name", L"x.."}},
      {L"\u00c4rger/\u65e5\u672c.txt", L'/', {L"\u00c4rger", L"\u65e5\u672c.txt"}},
      // A backslash separates nothing where the separator is '/'.
      {L"..\\escaped.txt", L'/', {L"..\\escaped.txt"}},
      {L"\\root.txt", L'/', {L"\\root.txt"}},
      {L"..\\escaped.txt", L'\\', {}, kLeaves},
      {L"\\root.txt", L'\\', {}, kLeaves},
      {L"a\\..\\..\\x", L'\\', {}, kLeaves},
      {L"", L'/', {}, kLeaves},
      {L".", L'/', {}, kLeaves},
      {L"./", L'/', {}, kLeaves},
      {L"/etc/passwd", L'/', {}, kLeaves},
      {L"../x", L'/', {}, kLeaves},
      {L"a/../../x", L'/', {}, kLeaves},
      {L"a/..", L'/', {}, kLeaves},
      {L"a/../b", L'/', {}, kLeaves},
      {L"...", L'/', {}, kLeaves},
      {L"a/. ./b", L'/', {}, kLeaves},
      {L" ", L'/', {}, kLeaves},
      {L"C:/x", L'/', {}, kLeaves},
      {L"C:x", L'/', {}, kLeaves},
      {L"a/file.txt:stream", L'/', {}, kLeaves},
      {std::wstring(L"a/b\0c", 5), L'/', {}, kControl},
      {L"a/line\nfeed", L'/', {}, kControl},
      {L"\x1b[31m.txt", L'/', {}, kControl},
      {L"del\x7f", L'/', {}, kControl},
      // The first fault from the start is the one given.
      {L"a/\t/../x", L'/', {}, kControl},
      {L"../\t", L'/', {}, kLeaves},
  });
}

// Windows opens these names as devices in any folder, whatever follows the first dot,
// so they are refused on both targets, for the same package to install alike.
TEST(ItemPath, ReservedDeviceNamesAreRefusedAtAnyDepth) {
  // Refused in any ASCII case and at any depth: CON, NUL, AUX and PRN, and COM or LPT followed by
  // one digit 1 to 9 or a superscript one, two or three. Each is refused alone, before a dot, or
  // with trailing dots and spaces. Kept: a fourth superscript, 0 or 10 after COM, a leading space,
  // an extra letter, the name after a dot, and fullwidth letters, which ASCII case folding leaves
  // apart.
  expectVerdicts({
      {L"CON", L'/', {}, kDevice},
      {L"NUL", L'/', {}, kDevice},
      {L"COM1", L'/', {}, kDevice},
      {L"aux", L'/', {}, kDevice},
      {L"con.txt", L'/', {}, kDevice},
      {L"sub/NUL", L'/', {}, kDevice},
      {L"sub\\NUL", L'\\', {}, kDevice},
      {L"Prn/readme.txt", L'/', {}, kDevice},
      {L"data/maps/lPt9.tar.gz", L'/', {}, kDevice},
      {L"com5", L'/', {}, kDevice},
      {L"CON.", L'/', {}, kDevice},
      {L"NUL ", L'/', {}, kDevice},
      {L"aux . .", L'/', {}, kDevice},
      {L"Com1 .log", L'/', {}, kDevice},
      {L"COM\u00b9", L'/', {}, kDevice},
      {L"lpt\u00b2.dat", L'/', {}, kDevice},
      {L"LPT\u00b3", L'/', {}, kDevice},
      // Near misses are plain names.
      {L"CONSOLE", L'/', {L"CONSOLE"}},
      {L"NULL.txt", L'/', {L"NULL.txt"}},
      {L"xcon", L'/', {L"xcon"}},
      {L" CON", L'/', {L" CON"}},
      {L"con_1", L'/', {L"con_1"}},
      {L"COM10", L'/', {L"COM10"}},
      {L"COM0", L'/', {L"COM0"}},
      {L"LPT", L'/', {L"LPT"}},
      {L"COM\u2074", L'/', {L"COM\u2074"}},
      {L"a.con", L'/', {L"a.con"}},
      {L"\uff23\uff2f\uff2e", L'/', {L"\uff23\uff2f\uff2e"}},
      // A backslash is part of the name where it separates nothing.
      {L"sub\\NUL", L'/', {L"sub\\NUL"}},
  });
}

// A link's target is read from the link's own folder, which lies depth folders below the output
// folder. It counts as inside when it ends at or below the output folder.
struct LinkCase {
  std::wstring target;
  std::size_t depth;  // folders between the output folder and the link
  wchar_t separator;
  bool inside;
};

TEST(ItemPath, LinkTargetsStayInsideOrNot) {
  // Unlike item paths, '..' is allowed here while it stays inside. '../x' at depth 1 climbs from
  // the link's folder to the output folder itself and is inside, but at depth 0 it leaves.
  // 'a/../../x' at depth 1 goes into a, back, then up one. An empty, rooted or drive target is
  // outside at any depth, and '\\' only climbs where it is the separator.
  const std::vector<LinkCase> cases = {
      {L"sub/file.txt", 0, L'/', true}, {L"./.././x", 1, L'/', true},  {L"a/..", 0, L'/', true},
      {L"../x", 1, L'/', true},         {L"a/../../x", 1, L'/', true}, {L"..\\x", 0, L'/', true},
      {L"..\\x", 0, L'\\', false},      {L"../x", 0, L'/', false},     {L"..", 0, L'/', false},
      {L"a/../../x", 0, L'/', false},   {L"../../x", 1, L'/', false},  {L"/etc/passwd", 3, L'/', false},
      {L"\\x", 3, L'\\', false},        {L"C:x", 3, L'/', false},      {L"", 1, L'/', false},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(toUtf8(test.target) + " at depth " + std::to_string(test.depth) + " with separator " +
                 static_cast<char>(test.separator));
    EXPECT_EQ(linkStaysInside(test.target, test.depth, test.separator), test.inside);
  }
}

// Joins the first count parts with '/' and lowers only A to Z, so 'Data' and 'data' share a key
// while the non-ASCII letters of the third check stay as they are.
TEST(ItemPath, FoldedKeysIgnoreTheCaseOfAsciiLettersOnly) {
  EXPECT_EQ(foldedKey({L"Data", L"Kvr.EXE"}, 2), L"data/kvr.exe");
  EXPECT_EQ(foldedKey({L"Data", L"Kvr.EXE"}, 1), L"data");
  EXPECT_EQ(foldedKey({L"\u00c4\u00e4"}, 1), L"\u00c4\u00e4");
}

// The high 16 bits carry a POSIX file mode, 0120777 a symbolic link and 0100644 a regular file,
// with 0x8000 set beside them. In the plan table only the link form on a file makes a link.
constexpr std::uint32_t kUnixLinkAttributes = 0x8000 | (0120777u << 16);
constexpr std::uint32_t kUnixFileAttributes = 0x8000 | (0100644u << 16);

// Attributes of 0 leave the item's default metadata, so these helpers cannot set a zero attribute
// explicitly.
ArchiveItem file(const wchar_t* path, std::uint32_t attributes = 0) {
  ArchiveItem item;
  item.rawPath = path;
  if (attributes != 0) item.metadata.attributes = attributes;
  return item;
}

ArchiveItem folder(const wchar_t* path, std::uint32_t attributes = 0) {
  ArchiveItem item = file(path, attributes);
  item.isFolder = true;
  return item;
}

// A skipped item: the plan leaves it without a relative path or temporary name and does not check
// it, as '../gone' shows below.
ArchiveItem deletionMark(const wchar_t* path) {
  ArchiveItem item = file(path);
  item.skip = true;
  return item;
}

// What the plan decides for one item, in a form a table can state.
struct Planned {
  std::wstring relative;
  std::wstring tempRelative;
  bool isLink;
  bool isFinal;
};

// Lets EXPECT_EQ compare vectors of Planned; the operator<< below lets gtest print a differing
// entry.
bool operator==(const Planned& a, const Planned& b) {
  return a.relative == b.relative && a.tempRelative == b.tempRelative && a.isLink == b.isLink && a.isFinal == b.isFinal;
}

// The link and final flags are printed only when set, so an ordinary file reads 'name via
// name.kvrpart'.
std::ostream& operator<<(std::ostream& out, const Planned& planned) {
  return out << toUtf8(planned.relative) << " via " << toUtf8(planned.tempRelative) << (planned.isLink ? " link" : "")
             << (planned.isFinal ? " final" : "");
}

// planned is compared only when error is empty, so failing cases list no items.
struct PlanCase {
  const char* name;
  std::vector<ArchiveItem> items;
  std::vector<Planned> planned;  // one per item, when the plan succeeds
  std::string error;             // the BitException's message otherwise
};

// The cases pass '|' as the output separator, so the joined relative paths show where the plan put
// it: 'data/a.txt' becomes 'data|a.txt'. A file's temporary name is its relative path plus
// '.kvrpart', and a folder gets none. A top-level file matching the final name in any case is
// final; a nested file or a folder of that name is not. When an item already holds a temporary
// name, ignoring case, '_' is added until the name is free: 'a.txt.kvrpart' meets 'A.TXT.kvrpart'
// and then 'a.txt.kvrpart_', so 'a.txt.kvrpart__' is used.
TEST(ExtractPlan, ItemsAreDecidedTogetherBeforeAnythingIsWritten) {
  // The path rules are applied to every item before a file standing where a folder is needed is
  // reported, so 'C:x' is named although it comes after 'lnk/y'.
  const std::vector<PlanCase> cases = {
      {"nested files, the final item at the top without case",
       {folder(L"data"), file(L"data/a.txt"), file(L"KVR.exe"), file(L"data/kvr.exe")},
       {{L"data", L"", false, false},
        {L"data|a.txt", L"data|a.txt.kvrpart", false, false},
        {L"KVR.exe", L"KVR.exe.kvrpart", false, true},
        {L"data|kvr.exe", L"data|kvr.exe.kvrpart", false, false}},
       ""},
      {"a folder named like the final item is no final item",
       {folder(L"kvr.exe"), file(L"kvr.exe/x")},
       {{L"kvr.exe", L"", false, false}, {L"kvr.exe|x", L"kvr.exe|x.kvrpart", false, false}},
       ""},
      {"temporary names avoid the archive's items and each other",
       {file(L"a.txt"), file(L"A.TXT.kvrpart"), file(L"a.txt.kvrpart_")},
       {{L"a.txt", L"a.txt.kvrpart__", false, false},
        {L"A.TXT.kvrpart", L"A.TXT.kvrpart.kvrpart", false, false},
        {L"a.txt.kvrpart_", L"a.txt.kvrpart_.kvrpart", false, false}},
       ""},
      {"a Unix link is a link, a Unix file or a folder is not",
       {file(L"alias", kUnixLinkAttributes), file(L"plain", kUnixFileAttributes), file(L"dos", 0x20),
        folder(L"dir", kUnixLinkAttributes)},
       {{L"alias", L"alias.kvrpart", true, false},
        {L"plain", L"plain.kvrpart", false, false},
        {L"dos", L"dos.kvrpart", false, false},
        {L"dir", L"", false, false}},
       ""},
      {"deletion marks are neither checked nor planned",
       {deletionMark(L"../gone"), file(L"kept")},
       {{L"", L"", false, false}, {L"kept", L"kept.kvrpart", false, false}},
       ""},
      {"the first unsafe path fails the plan",
       {file(L"ok.txt"), file(L"../escaped.txt"), file(L"/absolute.txt")},
       {},
       "Cannot extract '../escaped.txt': the path leaves the output folder"},
      {"a name with a control character says so, the character shown by its code",
       {file(L"ok.txt"), file(L"a/line\nfeed")},
       {},
       "Cannot extract 'a/line\\x0afeed': the path holds a control character"},
      {"a device name is named",
       {file(L"sub/Con .txt")},
       {},
       "Cannot extract 'sub/Con .txt': 'Con .txt' is a reserved device name"},
      {"an unsafe path is reported before a file in the way",
       {file(L"lnk"), file(L"lnk/y"), file(L"C:x")},
       {},
       "Cannot extract 'C:x': the path leaves the output folder"},
      {"nothing is written through a file of the archive",
       {file(L"lnk", kUnixLinkAttributes), file(L"lnk/y")},
       {},
       "Cannot extract 'lnk/y': 'lnk' is no folder in the archive"},
      {"nor through one that differs in case only",
       {file(L"Data"), file(L"data/deep/y")},
       {},
       "Cannot extract 'data/deep/y': 'data' is no folder in the archive"},
  };
  // Each case is copied, since planExtraction fills the items' plan fields and the table is const.
  for (auto test : cases) {
    SCOPED_TRACE(test.name);
    std::string error;
    try {
      // The plan is written into the items' fields, which are read back below; 'kvr.exe' names the
      // final item.
      planExtraction(test.items, L"kvr.exe", L'|');
    } catch (const BitException& failure) {
      error = failure.what();
    }
    EXPECT_EQ(error, test.error);
    // A failed plan leaves no item fields worth comparing.
    if (!test.error.empty()) continue;
    std::vector<Planned> planned;
    for (const auto& item : test.items)
      planned.push_back({item.relative, item.tempRelative, item.isLink, item.isFinal});
    EXPECT_EQ(planned, test.planned);
  }
}

// An empty final name marks nothing final, not even an item called kvr.exe.
TEST(ExtractPlan, NoFinalItemWhenNoneIsNamed) {
  std::vector<ArchiveItem> items = {file(L"kvr.exe")};
  planExtraction(items, {}, L'/');
  EXPECT_FALSE(items[0].isFinal);
}

// Only the two files count, 1000 + 4 = 1004; the folder's 20 and the deletion mark's 300 are left
// out.
TEST(ExtractPlan, PlannedBytesCountFilesOnly) {
  std::vector<ArchiveItem> items = {file(L"a"), folder(L"b"), deletionMark(L"c"), file(L"d")};
  items[0].size = 1000;
  items[1].size = 20;
  items[2].size = 300;
  items[3].size = 4;
  EXPECT_EQ(plannedBytes(items), 1004u);
}

// Two interfaces, the first extending another, as the extract callback has them.
class TwoInterfaces final : public CodecObject<sevenzip::IArchiveExtractCallback, sevenzip::ICryptoGetTextPassword> {
 public:
  // These stubs only answer success; the test calls just QueryInterface, AddRef and Release.
  sevenzip::HResult KVR_COMCALL SetTotal(std::uint64_t) override { return sevenzip::kOk; }
  sevenzip::HResult KVR_COMCALL SetCompleted(const std::uint64_t*) override { return sevenzip::kOk; }
  sevenzip::HResult KVR_COMCALL GetStream(std::uint32_t, sevenzip::ISequentialOutStream**, std::int32_t) override {
    return sevenzip::kOk;
  }
  sevenzip::HResult KVR_COMCALL PrepareOperation(std::int32_t) override { return sevenzip::kOk; }
  sevenzip::HResult KVR_COMCALL SetOperationResult(std::int32_t) override { return sevenzip::kOk; }
  sevenzip::HResult KVR_COMCALL CryptoGetTextPassword(sevenzip::Bstr*) override { return sevenzip::kOk; }
};

struct QueryCase {
  const char* name;
  sevenzip::Guid iid;
  void* expected;  // null: not answered
};

// IUnknown and IProgress are reached through the first base's pointer, because the first interface
// extends IProgress. An interface of neither base is refused with kNoInterface.
TEST(CodecObject, AnswersEachInterfaceAndThoseItExtends) {
  TwoInterfaces object;
  void* extract = static_cast<sevenzip::IArchiveExtractCallback*>(&object);
  void* password = static_cast<sevenzip::ICryptoGetTextPassword*>(&object);
  // The two bases sit at different addresses, so each expected pointer shows which base answered.
  ASSERT_NE(extract, password);
  const std::vector<QueryCase> cases = {
      {"IUnknown, by the first", sevenzip::IUnknown::kIid, extract},
      {"IProgress, extended by the first", sevenzip::IProgress::kIid, extract},
      {"IArchiveExtractCallback", sevenzip::IArchiveExtractCallback::kIid, extract},
      {"ICryptoGetTextPassword", sevenzip::ICryptoGetTextPassword::kIid, password},
      {"IInStream", sevenzip::IInStream::kIid, nullptr},
      {"IInArchive", sevenzip::IInArchive::kIid, nullptr},
  };
  // The test expects a new object to hold one reference and each answered query to add one.
  std::uint32_t references = 1;
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    // Preset to a non-null pointer, so a refused query passes only if it clears the pointer.
    void* answer = &object;
    const sevenzip::HResult result = object.QueryInterface(test.iid, &answer);
    EXPECT_EQ(answer, test.expected);
    EXPECT_EQ(result, test.expected != nullptr ? sevenzip::kOk : sevenzip::kNoInterface);
    if (test.expected != nullptr) ++references;
    // What QueryInterface took is counted: one more reference, one less.
    EXPECT_EQ(object.AddRef(), references + 1);
    EXPECT_EQ(object.Release(), references);
  }
}

}  // namespace
