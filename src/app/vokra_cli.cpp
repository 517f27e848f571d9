#include "app/vokra_cli.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <system_error>

#include "app/composition.h"
#include "base/shown_text.h"
#include "base/strings.h"
#include "core/commit_files.h"
#include "core/messages.h"
#include "core/program.h"
#include "core/sprite_table.h"
#include "mods/game_directory.h"
#include "platform/headless/headless_platform.h"
#include "platform/os_services.h"

namespace vokra::cli {

namespace fs = std::filesystem;

namespace {

// The static is filled on the first call and then stays fixed, so that call has to come before the
// process changes directory. Enter makes it for this reason.
const fs::path& LaunchDirectory() {
  static const fs::path dir = [] {
    std::error_code ec;
    return fs::current_path(ec);
  }();
  return dir;
}

// A message box's line as the headless back end writes it, its new lines
// as "\n", back in lines for a terminal.
std::string Unescaped(const std::string& line) {
  std::string out;
  for (size_t i = 0; i < line.size(); ++i) {
    // Backslash and n become a line break plus two spaces, matching the indent Open gives the
    // first line. A backslash before any other character, or at the very end, is kept.
    if (line[i] == '\\' && i + 1 < line.size() && line[i + 1] == 'n') {
      out += "\n  ";
      ++i;
    } else {
      out += line[i];
    }
  }
  return out;
}

std::string RefusalWords(int error) {
  return error == EACCES || error == EPERM ? "permission denied"
                                           : std::strerror(error);
}

// Why the game in dir could not be read, when the system refused it: the
// directory itself, or the files it holds that cannot be opened for
// reading, those the message names first ("" when nothing was refused).
std::string Refused(const fs::path& dir, const std::string& message) {
  std::error_code ec;
  fs::directory_iterator it(dir, ec);
  if (ec) return "its files cannot be listed: " + RefusalWords(ec.value());
  std::vector<std::string> named, others;
  for (fs::directory_iterator end; !ec && it != end; it.increment(ec)) {
    std::error_code kind;
    if (!it->is_regular_file(kind)) continue;
    errno = 0;
    std::FILE* f = OpenUtf8(Utf8OfPath(it->path()), "rb");
    if (f != nullptr) {
      std::fclose(f);
      continue;
    }
    if (errno != EACCES && errno != EPERM) continue;
    const std::string name = Utf8OfPath(it->path().filename());
    (AsciiLower(message).find(AsciiLower(name)) != std::string::npos ? named
                                                                     : others)
        .push_back(ShownText(name, false));
  }
  const std::vector<std::string>& files = named.empty() ? others : named;
  if (files.empty()) return "";
  std::string list;
  for (const std::string& n : files) list += (list.empty() ? "" : ", ") + n;
  return list + ": permission denied";
}

// False, with the system's refusal added to why entering failed.
bool EnterRefused(const fs::path& path, std::string& error) {
  std::error_code ec;
  if (!path.empty() && error.find(PathText(path)) != std::string::npos &&
      (fs::directory_iterator(path, ec), ec))
    error += " (" + RefusalWords(ec.value()) + ")";
  return false;
}

}  // namespace

int Fail(const std::string& what, const std::string& message) {
  std::fprintf(stderr, "vokra: %s%s%s\n", what.c_str(),
               what.empty() ? "" : ": ", message.c_str());
  return kExitFailed;
}

// With what as "clip" the second line reads "(vokra clip --help tells how)"; with an empty what it
// is "(vokra --help tells how)".
int Usage(const std::string& what, const std::string& message) {
  std::fprintf(stderr, "vokra: %s%s%s\n(vokra %s%s--help tells how)\n",
               what.c_str(), what.empty() ? "" : ": ", message.c_str(),
               what.c_str(), what.empty() ? "" : " ");
  return kExitUsage;
}

bool ReadArguments(std::span<const std::string> args,
                   std::span<const char* const> valueOptions, Arguments& out,
                   std::string& error) {
  bool optionsEnded = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (optionsEnded || a.size() < 2 || a.compare(0, 2, "--") != 0) {
      out.positional.push_back(a);
      continue;
    }
    if (a == "--") {
      optionsEnded = true;
      continue;
    }
    if (a == "--help") {
      out.help = true;
      continue;
    }
    const size_t equals = a.find('=');
    const std::string name = a.substr(0, equals);
    bool known = false;
    for (const char* option : valueOptions) known |= name == option;
    if (!known) {
      error = "unknown option " + name;
      return false;
    }
    if (equals != std::string::npos) {
      out.values[name] = a.substr(equals + 1);
    } else if (i + 1 < args.size()) {
      out.values[name] = args[++i];
    } else {
      error = name + " needs a value";
      return false;
    }
  }
  return true;
}

bool ReadNumber(const std::string& text, long low, long high, long& value) {
  // Nine digits reach at most 999999999, which fits a 32-bit long, so the sum below cannot
  // overflow. Signs and spaces are refused, and value is left untouched on failure.
  if (text.empty() || text.size() > 9) return false;
  long v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  if (v < low || v > high) return false;
  value = v;
  return true;
}

// Checking the characters first keeps out what strtod would also take, such as signs, exponents,
// "inf" and "nan". "5", ".5" and "5." pass; "." alone has no digit and fails.
bool ReadSeconds(const std::string& text, double& seconds) {
  if (text.empty() || text.size() > 16) return false;
  bool digits = false, point = false;
  for (char c : text) {
    if (c >= '0' && c <= '9')
      digits = true;
    else if (c == '.' && !point)
      point = true;
    else
      return false;
  }
  if (!digits) return false;
  seconds = std::strtod(text.c_str(), nullptr);
  return true;
}

fs::path UserPath(const std::string& text) {
  // As UTF-8 on Windows (a plain string would be taken in the code page);
  // the bytes as they are elsewhere.
  const fs::path p(std::u8string(text.begin(), text.end()));
  return p.is_absolute() ? p : LaunchDirectory() / p;
}

std::string TypedWord(const std::string& word) {
  return word.find_first_of(" \t") == std::string::npos ? word
                                                        : "\"" + word + "\"";
}

std::string ExtensionOf(const std::string& name) {
  const size_t slash = name.find_last_of("/\\");
  const std::string file =
      slash == std::string::npos ? name : name.substr(slash + 1);
  const size_t dot = file.rfind('.');
  if (dot == std::string::npos || dot == 0 || file == "..") return "";
  return AsciiLower(file.substr(dot));
}

std::string PathText(const fs::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

bool ReadUserFile(const fs::path& path, size_t limit,
                  std::vector<uint8_t>& bytes, std::string& reason) {
  std::error_code ec;
  if (fs::is_directory(path, ec)) {
    reason = "it is a directory";
    return false;
  }
  errno = 0;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    const int why = errno;
    reason = why == ENOENT || why == ENOTDIR ? "no such file"
             : why == 0                      ? "it cannot be opened"
                        : "it cannot be opened (" + RefusalWords(why) + ")";
    return false;
  }
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  if (size < 0) {
    reason = "it cannot be read";
    return false;
  }
  if (static_cast<uint64_t>(size) > limit) {
    reason = "it is far too large";
    return false;
  }
  bytes.resize(static_cast<size_t>(size));
  in.seekg(0);
  if (!in.read(reinterpret_cast<char*>(bytes.data()), size)) {
    reason = "it cannot be read";
    return false;
  }
  return true;
}

namespace {

// Our own names beside an output, as the user would not choose them.
fs::path NameBeside(const fs::path& path, const char* suffix) {
  fs::path name = path;
  name += suffix;
  return name;
}
fs::path StagingName(const fs::path& path) {
  return NameBeside(path, ".vokra-writing");
}
fs::path KeepingName(const fs::path& path) {
  return NameBeside(path, ".vokra-keeping");
}

// A second name for the file at path, to put it back from: a hard link,
// or a copy where the file system has none (FAT, Wine). False, ec set,
// when the file is there and neither can be made; true, keeping empty,
// when there is no file.
bool KeepUnderSecondName(const fs::path& path, fs::path& keeping,
                         std::error_code& ec) {
  keeping.clear();
  const fs::file_status status = fs::symlink_status(path, ec);
  if (status.type() == fs::file_type::not_found) {
    ec.clear();
    return true;
  }
  if (ec) return false;
  const fs::path name = KeepingName(path);
  fs::create_hard_link(path, name, ec);
  if (ec) {
    ec.clear();
    if (fs::is_symlink(status))
      fs::copy_symlink(path, name, ec);
    else
      fs::copy_file(path, name, fs::copy_options::overwrite_existing, ec);
    if (ec) {
      std::error_code ignored;
      fs::remove(name, ignored);  // a copy cut short
      return false;
    }
  }
  keeping = name;
  return true;
}

}  // namespace

bool WriteUserFiles(std::span<const UserFile> files, std::string& reason) {
  std::error_code ec;
  // What a run killed while it wrote left under our own names.
  for (const UserFile& f : files) {
    fs::remove(StagingName(f.path), ec);
    fs::remove(KeepingName(f.path), ec);
  }
  std::vector<fs::path> staged;
  // keeping[i]: the second name of files[i]'s old file, empty when it had
  // none.
  std::vector<fs::path> keeping(files.size());
  auto removeOurs = [&] {
    for (const fs::path& p : staged) fs::remove(p, ec);
    for (const fs::path& p : keeping)
      if (!p.empty()) fs::remove(p, ec);
  };
  for (const UserFile& f : files) {
    const fs::path temp = StagingName(f.path);
    errno = 0;
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (out) staged.push_back(temp);
    if (!out ||
        !out.write(reinterpret_cast<const char*>(f.bytes.data()),
                   static_cast<std::streamsize>(f.bytes.size())) ||
        !out.flush()) {
      // The error of the step that failed, before closing sets others.
      reason = "cannot write " + PathText(f.path) + " (" +
               SaveFailureWords(errno) + ")";
      out.close();
      removeOurs();
      return false;
    }
    out.close();
    if (!out) {
      reason = "cannot write " + PathText(f.path) + " (" +
               SaveFailureWords(errno) + ")";
      removeOurs();
      return false;
    }
  }
  // Every target but the last keeps its old file under a second name
  // before the first rename, so that a later failed rename can put it
  // back. The last needs none: nothing is renamed after it, and a rename
  // that fails leaves its target as it was.
  for (size_t i = 0; i + 1 < files.size(); ++i) {
    if (!KeepUnderSecondName(files[i].path, keeping[i], ec)) {
      reason = "cannot write " + PathText(files[i].path) + ": " + ec.message();
      removeOurs();
      return false;
    }
  }
  for (size_t i = 0; i < files.size(); ++i) {
    fs::rename(staged[i], files[i].path, ec);
    if (!ec) continue;
    reason = "cannot write " + PathText(files[i].path) + ": " + ec.message();
    // The targets replaced so far get their old files back (or, having
    // had none, lose the new one), so that the set stays as it was.
    std::string lost;
    for (size_t j = 0; j < i; ++j) {
      std::error_code back;
      if (keeping[j].empty())
        fs::remove(files[j].path, back);
      else
        fs::rename(keeping[j], files[j].path, back);
      if (back) {
        lost += "; " + PathText(files[j].path) + " could not be put back";
        if (!keeping[j].empty())
          lost += " (its old file is " + PathText(keeping[j]) + ")";
      }
      keeping[j].clear();  // renamed back, or left for the user
    }
    reason += lost;
    staged.erase(staged.begin(), staged.begin() + static_cast<long>(i));
    removeOurs();
    return false;
  }
  // All written: the old files' second names go. One that cannot be
  // removed now is removed by the next write of that output.
  for (const fs::path& p : keeping)
    if (!p.empty()) fs::remove(p, ec);
  return true;
}

std::string CaseTwinsIn(const fs::path& dir) {
  for (const char* sub : {"", kCommitSubdirectories[0]}) {
    mods::GameDirectory listing(*sub ? dir / sub : dir);
    std::string ignored;
    if (!listing.List(ignored)) continue;
    std::string twins = listing.CaseTwins();
    if (twins.empty()) continue;
    if (*sub) {
      const std::string prefix = std::string(sub) + "/";
      twins = prefix + twins;
      twins.insert(twins.find(" and ") + 5, prefix);
    }
    return "the game in " + Utf8OfPath(dir) +
           " has two files whose names differ only in case, " +
           ShownText(twins, false) + ": keep one of them";
  }
  return "";
}

bool HoldGame(const fs::path& dir, platform::os::GameLock& lock,
              std::string& error) {
  platform::GameHolder holder = platform::GameHolder::kUnknown;
  if (lock.Acquire(Utf8OfPath(dir), platform::GameHolder::kCommand, holder))
    return true;
  error = Utf8OfPath(dir) + ": " + GameInUseWords(holder);
  return false;
}

struct Game::Held {
  std::unique_ptr<platform::HeadlessPlatform> platform;
  std::vector<std::string> boxes;  // what the core put in message boxes
};

// Constructor and destructor are defined here because unique_ptr needs the complete Held to delete
// it, and the header only declares it.
Game::Game() : held_(std::make_unique<Held>()) {}
Game::~Game() = default;

bool Game::Enter(const std::string& dir, fs::path& path, std::string& error) {
  LaunchDirectory();
  std::error_code ec;
  path = UserPath(dir);
  fs::current_path(path, ec);
  if (ec) {
    error = "cannot enter " + Utf8OfPath(path);
    return false;
  }
  platform::HeadlessOptions options;
  options.fullScreen = false;
  options.keyboardDevice = false;
  options.holder = platform::GameHolder::kCommand;
  held_->platform = std::make_unique<platform::HeadlessPlatform>(options);
  held_->platform->output = [this](const std::string& line) {
    const std::string prefix = "messagebox ";
    if (line.compare(0, prefix.size(), prefix) == 0)
      held_->boxes.push_back(line.substr(prefix.size()));
  };
  return true;
}

bool Game::Open(const std::string& dir, std::string& error, bool onlyReading) {
  fs::path path;
  if (!Enter(dir, path, error)) return EnterRefused(path, error);
  if (error = CaseTwinsIn(path); !error.empty()) return false;
  HoldSpriteFilesReadOnly(onlyReading);
  RegisterEditorModes();
  if (!ProgramStart(*held_->platform) || !ProgramPump()) {
    // The game's lock is held for the whole run, by the platform: the start
    // says when another program holds it.
    if (!StartRefusal().empty()) {
      error = StartRefusal();
    } else if (held_->boxes.empty()) {
      error = "cannot open the game in " + Utf8OfPath(path);
    } else {
      const std::string box = Unescaped(held_->boxes.front());
      error = "cannot open the game in " + Utf8OfPath(path) + ":\n  " + box;
      if (const std::string why = Refused(path, box); !why.empty()) {
        error.erase(error.find_last_not_of(" \n") + 1);
        error += "\n  " + why;
      }
    }
    return false;
  }
  return true;
}

bool Game::OpenFiles(const std::string& dir, std::string& error) {
  fs::path path;
  if (!Enter(dir, path, error)) return EnterRefused(path, error);
  if (error = CaseTwinsIn(path); !error.empty()) return false;
  std::string why;
  switch (StartOnGameFiles(*held_->platform, why)) {
    case GameFilesStart::kReady:
      filesOnly_ = true;
      return true;
    case GameFilesStart::kOtherInstance:
    case GameFilesStart::kGameInUse:
    case GameFilesStart::kUnfinishedSave:
      error = why;
      return false;
  }
  return false;
}

bool Game::Save(std::string& error) {
  // Clears the current message first, so that the text read after a failed save is not one left
  // from earlier.
  ShowMessage("", 0, 0);
  if (SaveAllChanges()) return true;
  error = Messages().text;
  return false;
}

bool Game::Commit(std::span<const PendingWrite> writes, std::string& error) {
  std::string failed, reason;
  // Without the core nothing holds the sprite files open.
  if (filesOnly_ ? CommitFiles(writes, failed, &reason)
                 : CommitWithSpriteFilesClosed(writes, failed, &reason))
    return true;
  error = "cannot write " + failed + " (" + reason + "): nothing was changed";
  return false;
}

platform::HeadlessPlatform& Game::Platform() { return *held_->platform; }

void Game::Pump() { ProgramPump(); }

}  // namespace vokra::cli
