// Whether the files a command is asked to write may be written: never over
// the game's own files, the command's inputs or each other, whatever names
// them.
#include <filesystem>
#include <string>
#include <system_error>

#include "app/vokra_cli.h"
#include "base/strings.h"
#include "mods/mod_record.h"

namespace vokra::cli {

namespace {

namespace fs = std::filesystem;

// A directory the game is in, told by its sprite index as the game finds
// it, ignoring case.
bool IsGameDirectory(const fs::path& dir) {
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end;
       it.increment(ec))
    if (CompareNoCase(PathText(it->path().filename()).c_str(), "SPRITE.DAT") ==
        0)
      return true;
  return false;
}

// What the commands and the editor's exports write for the user; every
// other file of a game directory is the game's.
bool IsExchangeFile(const fs::path& name) {
  const std::string ext = AsciiLower(PathText(name.extension()));
  for (const char* e : {".png", ".bmp", ".gif", ".mp4", ".json", ".vokramod",
                        ".gpl", ".pal", ".act", ".hex", ".tmj", ".tsj"})
    if (ext == e) return true;
  return false;
}

bool IsRecordDirectory(const fs::path& dir) {
  return CompareNoCase(PathText(dir.filename()).c_str(),
                       mods::kRecordDirectory) == 0 &&
         IsGameDirectory(dir.parent_path());
}

// The game's own files in a game directory and its record's.
std::vector<fs::path> GameFilesOf(const fs::path& dir) {
  std::vector<fs::path> files;
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end;
       it.increment(ec)) {
    if (IsRecordDirectory(it->path())) {
      std::error_code inner;
      for (fs::directory_iterator r(it->path(), inner), e; !inner && r != e;
           r.increment(inner))
        files.push_back(r->path());
    } else if (!IsExchangeFile(it->path().filename())) {
      files.push_back(it->path());
    }
  }
  return files;
}

bool SameFile(const fs::path& a, const fs::path& b) {
  std::error_code ec;
  return fs::exists(a, ec) && fs::exists(b, ec) && fs::equivalent(a, b, ec) &&
         !ec;
}

// The path with every link and "." or ".." of its existing part followed.
fs::path RealPath(const fs::path& p) {
  std::error_code ec;
  const fs::path real = fs::weakly_canonical(p, ec);
  return ec ? p.lexically_normal() : real;
}

}  // namespace

bool CheckOutputs(std::span<const fs::path> outputs,
                  std::span<const CommandInput> inputs,
                  std::span<const fs::path> games, std::string& error) {
  for (size_t k = 0; k < outputs.size(); ++k) {
    const fs::path& out = outputs[k];
    const std::string name = PathText(out);
    auto refuse = [&](const std::string& why) {
      error = "will not write " + name + ": " + why;
      return false;
    };
    std::error_code ec;
    if (fs::is_directory(out, ec)) return refuse("it is a directory");
    const fs::path real = RealPath(out);
    const fs::path dir = real.parent_path();
    if (IsRecordDirectory(dir))
      return refuse("it is in the record of applied mods of the game in " +
                    PathText(dir.parent_path()));
    if (IsGameDirectory(dir) && !IsExchangeFile(real.filename()))
      return refuse("it is " + PathText(real.filename()) + " of the game in " +
                    PathText(dir));
    for (const fs::path& game : games)
      for (const fs::path& file : GameFilesOf(game))
        if (SameFile(out, file))
          return refuse("it is " + PathText(file.filename()) +
                        " of the game in " + PathText(game));
    for (const CommandInput& in : inputs)
      if (SameFile(out, in.path) || RealPath(in.path) == real)
        return refuse("it is " + in.what);
    for (size_t j = 0; j < k; ++j)
      if (SameFile(out, outputs[j]) || RealPath(outputs[j]) == real)
        return refuse("it is " + PathText(outputs[j]) + " as well");
  }
  return true;
}

}  // namespace vokra::cli
