#include "core/commit_files.h"

#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>

#include "base/files.h"
#include "core/shell.h"

namespace vokra {

namespace fs = std::filesystem;

namespace {

// A file that is marked read-only must not be replaced behind the user's
// back (renaming over it would otherwise succeed).
bool Replaceable(const std::string& path) {
  std::error_code ec;
  const fs::file_status st = fs::status(path, ec);
  if (ec || st.type() == fs::file_type::not_found) return true;
  if (st.type() != fs::file_type::regular) return false;
  return (st.permissions() & fs::perms::owner_write) != fs::perms::none;
}

std::string TemporaryNameFor(const std::string& path) {
  std::error_code ec;
  for (int i = 0;; ++i) {
    std::string candidate = "." + path + ".saving-" + std::to_string(i);
    if (!fs::exists(candidate, ec)) return candidate;
  }
}

bool WriteTemporary(const std::string& temp, std::span<const uint8_t> data) {
  std::FILE* f = std::fopen(temp.c_str(), "wb");
  if (!f) return false;
  // An empty file's data (a pitch without patterns) may have no storage,
  // and fwrite takes no null pointer.
  bool ok = data.empty() ||
            std::fwrite(data.data(), 1, data.size(), f) == data.size();
  ok = Platform().SyncFileToDisk(f) && ok;
  ok = (std::fclose(f) == 0) && ok;
  return ok;
}

}  // namespace

bool CommitFiles(std::span<const PendingWrite> writes,
                 std::string& failedName) {
  struct Staged {
    std::string target, temp;
  };
  std::vector<Staged> staged;
  auto discard = [&] {
    std::error_code ec;
    for (const auto& s : staged) fs::remove(s.temp, ec);
  };
  for (const PendingWrite& w : writes) {
    const std::string target = ResolveGameFileName(w.name);
    const std::string temp = TemporaryNameFor(target);
    staged.push_back({target, temp});
    if (!Replaceable(target) || !WriteTemporary(temp, w.data)) {
      failedName = w.name;
      discard();
      return false;
    }
    // The new file keeps the old one's permissions.
    std::error_code ec;
    const fs::file_status st = fs::status(target, ec);
    if (!ec && st.type() == fs::file_type::regular)
      fs::permissions(temp, st.permissions(), ec);
  }
  for (size_t i = 0; i < staged.size(); ++i) {
    if (!Platform().RenameOver(staged[i].temp, staged[i].target)) {
      std::error_code ec;
      failedName = writes[i].name;
      for (size_t j = i; j < staged.size(); ++j) fs::remove(staged[j].temp, ec);
      return false;
    }
  }
  return true;
}

}  // namespace vokra
