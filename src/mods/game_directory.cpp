#include "mods/game_directory.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <fstream>
#include <system_error>

#include "base/files.h"
#include "base/strings.h"
#include "core/commit_files.h"

namespace vokra::mods {

namespace fs = std::filesystem;

bool GameDirectory::List(std::string& error) {
  names_.clear();
  std::error_code ec;
  for (fs::directory_iterator it(dir_, ec), end; !ec && it != end;
       it.increment(ec)) {
    // An entry that cannot be looked at is no answer: left out, a file the
    // game has would read as missing.
    // A name with no UTF-8 form cannot be one of the game's, and no name
    // given to find one could mean it: it is left out, not a failure.
    std::error_code kind;
    std::string name;
    if (it->is_regular_file(kind) && Utf8OfName(it->path().filename(), name))
      names_.push_back(name);
    // (A link to nothing is no file of the game.)
    if (kind && kind != std::errc::no_such_file_or_directory) ec = kind;
    if (ec) break;
  }
  if (ec) {
    error = "cannot read the directory " + Utf8OfPath(dir_) + ": " +
            SaveFailureWords(ec.value());
    return false;
  }
  std::sort(names_.begin(), names_.end());
  return true;
}

std::string GameDirectory::Find(const std::string& name) const {
  // An exact match wins even when other listed names differ from it only in case.
  if (std::binary_search(names_.begin(), names_.end(), name)) return name;
  std::string found;
  for (const std::string& n : names_) {
    if (CompareNoCase(n.c_str(), name.c_str()) != 0) continue;
    // Two names that differ only in case: neither is the one meant.
    if (!found.empty()) return "";
    found = n;
  }
  return found;
}

std::string GameDirectory::CaseTwins() const {
  std::vector<std::string> byCase = names_;
  std::sort(byCase.begin(), byCase.end(),
            [](const std::string& a, const std::string& b) {
              return CompareNoCase(a.c_str(), b.c_str()) < 0;
            });
  for (size_t i = 1; i < byCase.size(); ++i)
    if (CompareNoCase(byCase[i - 1].c_str(), byCase[i].c_str()) == 0)
      return byCase[i - 1] + " and " + byCase[i];
  return "";
}

std::vector<std::string> GameDirectory::Matching(const char* pattern) const {
  std::vector<std::string> out;
  for (const std::string& n : names_)
    if (MatchNoCase(pattern, n.c_str())) out.push_back(n);
  return out;
}

bool GameDirectory::Read(const std::string& listedName,
                         std::vector<uint8_t>& bytes,
                         std::string& error) const {
  std::ifstream in(dir_ / PathOfUtf8(listedName),
                   std::ios::binary | std::ios::ate);
  const std::streamoff size = in ? static_cast<std::streamoff>(in.tellg()) : -1;
  if (size >= 0) {
    bytes.resize(static_cast<size_t>(size));
    in.seekg(0);
    if (in.read(reinterpret_cast<char*>(bytes.data()), size)) return true;
  }
  error = "cannot read " + Utf8OfPath(dir_ / PathOfUtf8(listedName));
  return false;
}

std::string GameDirectory::WrittenOn(const std::string& listedName) const {
  std::error_code ec;
  const fs::file_time_type t =
      fs::last_write_time(dir_ / PathOfUtf8(listedName), ec);
  if (ec) return "";
  const auto system = std::chrono::file_clock::to_sys(t);
  const std::time_t time = std::chrono::system_clock::to_time_t(system);
  const std::tm* local = std::localtime(&time);
  if (local == nullptr) return "";
  char text[16];
  std::strftime(text, sizeof text, "%Y-%m-%d", local);
  return text;
}

}  // namespace vokra::mods
