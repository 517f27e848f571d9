// Game files: names resolved in the game directory (the current directory)
// without regard to letter case, opened with one set of access flags.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace vokra {

// The program's file names are UTF-8 text on every system. A path made from
// a plain string (and a path's string()) is in the code page on Windows,
// which cannot hold most names; these convert as UTF-8 there and keep the
// bytes as they are elsewhere.
std::filesystem::path PathOfUtf8(const std::string& text);
std::string Utf8OfPath(const std::filesystem::path& path);
// A listed name as UTF-8; false for one that has no UTF-8 form (on Windows,
// a name that is not well-formed UTF-16), which no name of ours can mean.
bool Utf8OfName(const std::filesystem::path& name, std::string& text);
// fopen of a UTF-8 name (the C runtime's fopen reads the code page). The
// system's half of the file helpers: defined under src/platform/ for each
// system and built into this library.
std::FILE* OpenUtf8(const std::string& name, const char* mode);
// A regular file's size and modification time, in the finest units the
// system keeps (the C++ library gives whole seconds on Windows, too coarse
// to see a file saved twice in a second); false for anything else. The
// system's half too.
bool FileStamp(const std::string& name, uint64_t& size, int64_t& modified);

inline constexpr uint32_t GF_READ = 0x01;
inline constexpr uint32_t GF_WRITE = 0x02;
inline constexpr uint32_t GF_SEQUENTIAL = 0x04;
inline constexpr uint32_t GF_SHARE_READ = 0x08;
inline constexpr uint32_t GF_SHARE_WRITE = 0x10;
inline constexpr uint32_t GF_OPEN_ALWAYS = 0x20;

// An open file; invalid when the open failed. Closes itself.
class GameFile {
 public:
  GameFile() = default;
  explicit GameFile(std::FILE* file) : file_(file) {}
  GameFile(GameFile&& other) noexcept;
  GameFile& operator=(GameFile&& other) noexcept;
  GameFile(const GameFile&) = delete;
  GameFile& operator=(const GameFile&) = delete;
  ~GameFile();

  bool Valid() const { return file_ != nullptr; }
  void Close();
  // The length in bytes, with the position kept; false when it cannot be
  // learnt (an invalid file, a failed seek), which is never a length of 0.
  [[nodiscard]] bool Size(uint64_t& size) const;
  // True only when all of data.size() bytes were read: a read error and the
  // file ending first are both failures, so that a file is never taken as
  // shorter than it is.
  [[nodiscard]] bool Read(std::span<uint8_t> data);
  // True only when every byte was written.
  [[nodiscard]] bool Write(std::span<const uint8_t> data);
  // Absolute position; false on failure.
  bool Seek(uint64_t position);
  bool SeekToEnd();
  // Flushes and closes; true only when everything reached the file.
  bool Finish();
  std::FILE* Handle() const { return file_; }

 private:
  std::FILE* file_ = nullptr;
};

// The directory entry a game file name refers to: an exact match wins,
// otherwise the one entry whose name matches ignoring case; the name as
// written when nothing matches.
std::string ResolveGameFileName(const std::string& name);

// Opens an existing file (or, with GF_OPEN_ALWAYS, creates a missing one).
GameFile OpenGameFile(const std::string& name, uint32_t flags);
// Creates a file, truncating an existing one (or, with GF_OPEN_ALWAYS,
// opening it as it is).
GameFile CreateGameFile(const std::string& name, uint32_t flags);

// Names in the game directory matching a pattern of literal characters,
// '?' (any one character) and '*' (any run), ignoring case, in the order the
// directory lists them.
std::vector<std::string> ListGameFiles(const std::string& pattern);
bool MatchNoCase(const char* pattern, const char* name);

}  // namespace vokra
