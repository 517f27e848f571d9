// A game directory's files, listed once and found by name as the editor
// finds them: an exact match first, otherwise the one name that matches
// ignoring case.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace vokra::mods {

class GameDirectory {
 public:
  explicit GameDirectory(std::filesystem::path dir) : dir_(std::move(dir)) {}

  // Lists the directory; false with the reason.
  bool List(std::string& error);

  // The name as listed of the file a name refers to, or "" when there is
  // none.
  std::string Find(const std::string& name) const;
  // Two listed names that differ only in letter case, as "a and A" ("" when
  // no two do): on Windows they would be one file, and which of them a
  // name means is not sure anywhere.
  std::string CaseTwins() const;
  // Listed names matching a pattern of '?', '*' and literal characters,
  // ignoring case, sorted.
  std::vector<std::string> Matching(const char* pattern) const;
  // The whole of a listed file; false with the reason.
  bool Read(const std::string& listedName, std::vector<uint8_t>& bytes,
            std::string& error) const;
  // The day a listed file was last written, as YYYY-MM-DD in local time
  // ("" when it is not known).
  std::string WrittenOn(const std::string& listedName) const;

  const std::filesystem::path& path() const { return dir_; }

 private:
  std::filesystem::path dir_;
  std::vector<std::string> names_;
};

}  // namespace vokra::mods
