/*
 * Reads and writes the install record as tab-separated lines: a header, a "version" line, a
 * "package" line holding size, SHA-256 and name, then one "file" line per extracted file holding
 * size, CRC or "-", and path. Parsing refuses the whole text on any malformed line, so a record
 * comes back complete or not at all. The rest checks the game against the record: file sizes for
 * damage, and a kept package's size and hash before files are restored from it.
 */
#include "InstallRecord.h"

#include <charconv>
#include <filesystem>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "ControlCharacters.h"
#include "ExtractFiles.h"
#include "FileSystem.h"
#include "InstallLayout.h"
#include "ItemPath.h"
#include "TextConvert.h"
#include "TextHelpers.h"
#include "Sha256.h"
#include "Utf8.h"

namespace {

// The first line must equal this exactly; any other header makes parseInstallRecord refuse the
// text.
constexpr std::string_view kHeader = "kvr install record 1";
// A record beyond this is no record of ours (10 000 files take about 1 MB).
constexpr std::size_t kRecordMaxBytes = 64 * 1024 * 1024;

// The tab-separated fields of `line`.
std::vector<std::string_view> fields(std::string_view line) {
  // A trailing tab yields an empty last field ("a\tb\t" gives "a", "b", ""), so the field-count
  // checks refuse such a line.
  std::vector<std::string_view> parts;
  for (std::size_t start = 0;;) {
    const std::size_t tab = line.find('\t', start);
    parts.push_back(line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
    if (tab == std::string_view::npos) return parts;
    start = tab + 1;
  }
}

// Eight hexadecimal digits.
bool readCrc(std::string_view text, std::uint32_t& crc) {
  // The length check is needed because from_chars alone would accept fewer digits; "0000001f"
  // reads as 31.
  if (text.size() != 8) return false;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), crc, 16);
  return error == std::errc() && end == text.data() + text.size();
}

// Only lower-case digits pass, since the digest is later compared as text in isRecordedPackage.
bool isHexDigest(std::string_view text) {
  if (text.size() != 64) return false;
  for (const char c : text)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

}  // namespace

// The accepted parts joined by '/' must equal the path itself, so forms that checkItemPath
// tolerates, such as "a//b", "./a" or "a/", are refused: only the single canonical spelling is
// stored.
bool isRecordablePath(std::string_view path) {
  if (path.empty() || hasControlCharacter(path)) return false;
  const std::wstring wide = fromUtf8(std::string(path));
  const ItemPathCheck check = checkItemPath(wide, kPathSeparator);
  if (check.fault != PathFault::None) return false;
  std::wstring joined;
  for (const auto& part : check.parts) joined += (joined.empty() ? L"" : L"/") + part;
  return joined == wide;
}

std::string installRecordPath() { return dataFolderPath(kInstallRecordName); }

std::string installRecordText(const InstallRecord& record) {
  std::ostringstream text;
  text << kHeader << '\n';
  text << "version\t" << record.version << '\n';
  text << "package\t" << record.packageSize << '\t' << record.packageSha256 << '\t' << record.package << '\n';
  char crc[9];
  for (const InstalledFile& file : record.files) {
    // The buffer holds eight digits and the terminator; a file without a CRC is written as "-",
    // which parsing reads back as no CRC.
    if (file.crc) std::snprintf(crc, sizeof crc, "%08x", static_cast<unsigned>(*file.crc));
    text << "file\t" << file.size << '\t' << (file.crc ? crc : "-") << '\t' << file.path << '\n';
  }
  return text.str();
}

std::optional<InstallRecord> parseInstallRecord(std::string_view text) {
  // A text not ending in a line feed is taken as cut off and refused, as is anything above the
  // size cap.
  if (text.size() > kRecordMaxBytes || text.empty() || text.back() != '\n') return std::nullopt;
  InstallRecord record;
  const std::vector<std::string_view> lines = splitLines(text);
  // The header, version and package lines are required; a record with no files has exactly three
  // lines.
  if (lines.size() < 3) return std::nullopt;
  for (std::size_t lineNumber = 0; lineNumber < lines.size(); ++lineNumber) {
    const std::string_view line = lines[lineNumber];
    const std::vector<std::string_view> parts = fields(line);
    // The package's and each file's size.
    const std::optional<std::int64_t> size =
        lineNumber >= 2 && parts.size() == 4 ? parseDecimal(parts[1]) : std::nullopt;
    if (lineNumber == 0) {
      if (line != kHeader) return std::nullopt;
    } else if (lineNumber == 1) {
      if (parts.size() != 2 || parts[0] != "version" || hasControlCharacter(parts[1])) return std::nullopt;
      record.version = parts[1];
    } else if (lineNumber == 2) {
      if (parts.size() != 4 || parts[0] != "package" || !size || !isHexDigest(parts[2]) || parts[3].empty() ||
          hasControlCharacter(parts[3]))
        return std::nullopt;
      record.packageSize = *size;
      record.packageSha256 = parts[2];
      record.package = parts[3];
    } else {
      InstalledFile file;
      if (parts.size() != 4 || parts[0] != "file" || !size || !isRecordablePath(parts[3])) return std::nullopt;
      file.size = static_cast<std::uint64_t>(*size);
      if (parts[2] != "-") {
        std::uint32_t crc = 0;
        if (!readCrc(parts[2], crc)) return std::nullopt;
        file.crc = crc;
      }
      file.path = parts[3];
      record.files.push_back(std::move(file));
    }
  }
  return record;
}

std::optional<InstallRecord> readInstallRecord() {
  const std::optional<std::string> text = readWholeFile(installRecordPath());
  return text ? parseInstallRecord(*text) : std::nullopt;
}

bool writeInstallRecord(const InstallRecord& record) {
  return writeWholeFile(installRecordPath(), installRecordText(record));
}

std::wstring pathBelow(const std::wstring& folder, const std::string& path) {
  // An empty folder stands for the current one, and a separator is added only when missing. For
  // folder "game" and path "data/a.pak", each '/' becomes the platform separator, giving "game",
  // separator, "data", separator, "a.pak".
  std::wstring full = folder.empty() ? std::wstring(L".") : folder;
  if (!isPathSeparator(full.back(), kPathSeparator)) full += kPathSeparator;
  for (const wchar_t c : fromUtf8(path)) full += c == L'/' ? kPathSeparator : c;
  return full;
}

std::vector<std::string> damagedFiles(const InstallRecord& record, const std::string& gameFolder) {
  const std::wstring folder = FromAnsi(gameFolder);
  std::vector<std::string> damaged;
  for (const InstalledFile& file : record.files)
    if (regularFileSize(pathBelow(folder, file.path)) != file.size) damaged.push_back(file.path);
  return damaged;
}

std::string sha256OfFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  Sha256 hash;
  if (!file || !hash.valid()) return {};
  // Each read hashes exactly gcount bytes, so the final short read that reaches end of file still
  // counts.
  std::vector<char> buffer(1 << 20);
  while (file) {
    file.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    hash.update(buffer.data(), static_cast<std::size_t>(file.gcount()));
  }
  // A read that stopped before end of file yields an empty digest, which matches no recorded one.
  if (!file.eof()) return {};
  return hash.hexDigest();
}

bool isRecordedPackage(const InstallRecord& record, const std::string& package) {
  std::error_code error;
  // The size is compared first, so a file of the wrong size is rejected without being read; a
  // file_size error gives false.
  const auto size = std::filesystem::file_size(package, error);
  return !error && static_cast<std::int64_t>(size) == record.packageSize &&
         sha256OfFile(package) == record.packageSha256;
}
