/*
 * Opens, reads, writes and lists files by UTF-8 name without regard to letter case. An open first
 * turns the name into the directory's own spelling, then settles whether the file must exist, be
 * created or be emptied, and only then makes the final OpenUtf8 whose stream a GameFile owns.
 * Listing walks the same directory scan and filters it through MatchNoCase.
 */
#include "base/files.h"

#include <climits>
#include <exception>
#include <filesystem>
#include <system_error>

#include "base/strings.h"

namespace vokra {

namespace fs = std::filesystem;

fs::path PathOfUtf8(const std::string& text) {
  return fs::path(std::u8string(text.begin(), text.end()));
}

std::string Utf8OfPath(const fs::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

bool Utf8OfName(const fs::path& name, std::string& text) {
  try {
    // The conversion throws for a name without a UTF-8 form; turning that into false lets a
    // directory scan skip the entry and go on.
    text = Utf8OfPath(name);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

GameFile::GameFile(GameFile&& other) noexcept : file_(other.file_) {
  // The source gives up the stream, so only one of the two destructors closes it.
  other.file_ = nullptr;
}

GameFile& GameFile::operator=(GameFile&& other) noexcept {
  // Without this test a move onto itself would close the very file it is meant to keep.
  if (this != &other) {
    Close();
    file_ = other.file_;
    other.file_ = nullptr;
  }
  return *this;
}

GameFile::~GameFile() { Close(); }

void GameFile::Close() {
  if (file_) std::fclose(file_);
  file_ = nullptr;
}

bool GameFile::Finish() {
  if (!file_) return false;
  // Both calls run whatever the first returns, because the stream must be released even after a
  // failed flush. Clearing file_ then keeps the destructor from closing it again.
  const bool flushed = std::fflush(file_) == 0;
  const bool closed = std::fclose(file_) == 0;
  file_ = nullptr;
  return flushed && closed;
}

bool GameFile::Size(uint64_t& size) const {
  if (!file_) return false;
  const long here = std::ftell(file_);
  if (here < 0 || std::fseek(file_, 0, SEEK_END) != 0) return false;
  const long end = std::ftell(file_);
  // A position not restored would make the next read start at the end.
  if (std::fseek(file_, here, SEEK_SET) != 0 || end < 0) return false;
  size = static_cast<uint64_t>(end);
  return true;
}

bool GameFile::Read(std::span<uint8_t> data) {
  if (!file_) return false;
  // An empty buffer may have no storage, and fread takes no null pointer.
  if (data.empty()) return true;
  return std::fread(data.data(), 1, data.size(), file_) == data.size();
}

bool GameFile::Write(std::span<const uint8_t> data) {
  if (!file_) return false;
  // An empty buffer may have no storage, and fwrite takes no null pointer.
  if (data.empty()) return true;
  return std::fwrite(data.data(), 1, data.size(), file_) == data.size();
}

bool GameFile::Seek(uint64_t position) {
  // fseek takes a long, so a position beyond LONG_MAX is refused before the cast could change it;
  // where long has 32 bits, that is from 2147483648 on.
  if (!file_ || position > static_cast<uint64_t>(LONG_MAX)) return false;
  return std::fseek(file_, static_cast<long>(position), SEEK_SET) == 0;
}

bool GameFile::SeekToEnd() {
  return file_ && std::fseek(file_, 0, SEEK_END) == 0;
}

bool MatchNoCase(const char* pattern, const char* name) {
  // Iterative wildcard match with one backtracking point for '*'.
  const char* star = nullptr;
  // Where in the name the text after the last '*' is being tried. On a mismatch it moves one on:
  // "A*C" against "abcbc" matches the first c, finds name left over, and retries until C meets the
  // last c.
  const char* resume = nullptr;
  auto fold = [](char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
  };
  while (*name) {
    if (*pattern == '*') {
      star = pattern++;
      resume = name;
    } else if (*pattern == '?' || (*pattern && fold(*pattern) == fold(*name))) {
      ++pattern;
      ++name;
    } else if (star) {
      pattern = star + 1;
      name = ++resume;
    } else {
      return false;
    }
  }
  while (*pattern == '*') ++pattern;
  // Pattern left over after the name has ended is a failure: "AB?" does not match "ab", while
  // "AB*" does.
  return *pattern == '\0';
}

namespace {

std::vector<std::string> DirectoryNames() {
  std::vector<std::string> names;
  std::error_code ec;
  // With the error code passed, a directory that cannot be read ends the loop instead of throwing,
  // leaving the names gathered so far.
  for (fs::directory_iterator it(".", ec), end; !ec && it != end;
       it.increment(ec)) {
    std::string name;
    if (Utf8OfName(it->path().filename(), name)) names.push_back(name);
  }
  return names;
}

}  // namespace

std::string ResolveGameFileName(const std::string& name) {
  std::error_code ec;
  // A name with a slash is returned as written, since the scan covers only the current directory.
  if (name.find('/') != std::string::npos || fs::exists(PathOfUtf8(name), ec))
    return name;
  for (const std::string& entry : DirectoryNames())
    if (CompareNoCase(entry.c_str(), name.c_str()) == 0) return entry;
  return name;
}

std::vector<std::string> ListGameFiles(const std::string& pattern) {
  std::vector<std::string> out;
  for (const std::string& entry : DirectoryNames())
    if (MatchNoCase(pattern.c_str(), entry.c_str())) out.push_back(entry);
  return out;
}

namespace {

GameFile OpenWithMode(const std::string& name, uint32_t flags, bool create) {
  // From here on the found spelling is used, so creating "SAVE.DAT" beside an existing "save.dat"
  // reuses that file.
  const std::string path = ResolveGameFileName(name);
  std::error_code ec;
  const bool exists = fs::exists(PathOfUtf8(path), ec);
  if (exists && fs::is_directory(PathOfUtf8(path), ec)) return GameFile();
  const bool write = (flags & GF_WRITE) != 0;
  const bool openAlways = (flags & GF_OPEN_ALWAYS) != 0;
  // With create and GF_OPEN_ALWAYS together on an existing file neither branch runs, and its
  // contents stay.
  if (!exists) {
    if (!create && !openAlways) return GameFile();
    // Create it empty, then open it in the mode asked for.
    std::FILE* made = OpenUtf8(path, "wb");
    if (!made) return GameFile();
    std::fclose(made);
  } else if (create && !openAlways) {
    std::FILE* truncated = OpenUtf8(path, "wb");
    if (!truncated) return GameFile();
    std::fclose(truncated);
  }
  // stdio has no write-only mode that keeps the contents, so writing opens
  // for reading as well.
  return GameFile(OpenUtf8(path, write ? "r+b" : "rb"));
}

}  // namespace

GameFile OpenGameFile(const std::string& name, uint32_t flags) {
  return OpenWithMode(name, flags, false);
}

GameFile CreateGameFile(const std::string& name, uint32_t flags) {
  return OpenWithMode(name, flags, true);
}

}  // namespace vokra
