#include "core/file_watch.h"

#include <filesystem>
#include <system_error>

#include "base/files.h"
#include "core/display.h"
#include "core/messages.h"
#include "core/shell.h"

namespace vokra {

namespace {

// Apart from the ids the modes take for their own timers.
constexpr int kWatchTimer = 100;

bool g_watchAtStart = false;

struct FileWatchState {
  bool on = false;
  WatchedFiles files;
};
FileWatchState g_watch;

bool SomeModeOwns(const std::string& name) {
  for (const EditorMode& m : Shell().modes)
    if (m.ownsFile(name)) return true;
  return false;
}

bool SignatureOf(const std::string& name, FileSignature& signature) {
  return FileStamp(name, signature.size, signature.modified);
}

// The files of the game directory that a mode imports, as listed now. Only
// those are looked at further, so the cost is one read of the listing.
std::vector<ListedFile> ListWatchedFiles() {
  std::vector<ListedFile> out;
  std::error_code ec;
  std::filesystem::directory_iterator it(".", ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    std::string name;
    if (!Utf8OfName(it->path().filename(), name) || !SomeModeOwns(name))
      continue;
    FileSignature signature;
    if (SignatureOf(name, signature)) out.push_back({name, signature});
  }
  return out;
}

// A question or the exit question owns the keyboard: an import now would
// change what it asks about.
bool ReadyToImport() {
  return !Shell().exitPending && Messages().keyCapture == nullptr;
}

void Import(const std::string& name) {
  auto& s = Shell();
  for (int m = 0; m < kModeCount; ++m) {
    if (!s.modes[m].ownsFile(name)) continue;
    if (s.currentMode != m) SwitchMode(m);
    s.modes[m].importFile(name);
    RequestRedraw();
    return;
  }
}

void WatchTimerProc() {
  if (!g_watch.on) return;
  for (const std::string& name :
       DueFiles(g_watch.files, ListWatchedFiles(), Platform().TickCount(),
                ReadyToImport()))
    Import(name);
}

}  // namespace

std::vector<std::string> DueFiles(WatchedFiles& files,
                                  const std::vector<ListedFile>& listing,
                                  uint32_t now, bool ready) {
  std::map<std::string, FileSignature> listed;
  for (const ListedFile& f : listing) listed[f.name] = f.signature;
  std::erase_if(files.known,
                [&](const auto& k) { return !listed.contains(k.first); });
  std::erase_if(files.changed,
                [&](const auto& c) { return !listed.contains(c.first); });
  std::vector<std::string> due;
  for (const auto& [name, signature] : listed) {
    const auto change = files.changed.find(name);
    if (change == files.changed.end()) {
      const auto known = files.known.find(name);
      if (known == files.known.end() || known->second != signature)
        files.changed[name] = {signature, now};
      continue;
    }
    if (change->second.signature != signature) {
      // Still being written: the wait starts again.
      change->second = {signature, now};
      continue;
    }
    if (!ready || now - change->second.since < kWatchSettleMs) continue;
    files.known[name] = signature;
    files.changed.erase(change);
    due.push_back(name);
  }
  return due;
}

void SetWatchAtStart(bool on) { g_watchAtStart = on; }
bool WatchAtStart() { return g_watchAtStart; }
bool Watching() { return g_watch.on; }

void StartWatching() {
  // What is there already is where the paint program starts from.
  g_watch.files = WatchedFiles{};
  for (const ListedFile& f : ListWatchedFiles())
    g_watch.files.known[f.name] = f.signature;
  g_watch.on = true;
  SetAppTimer(kWatchTimer, kWatchPollMs, WatchTimerProc);
}

void StopWatching() {
  g_watch.on = false;
  KillAppTimer(kWatchTimer);
}

void ToggleWatching() {
  if (g_watch.on) {
    StopWatching();
    ShowMessage("Stopped watching", kMessageMs, kCentredMessage);
  } else {
    StartWatching();
    ShowMessage("Watching for changed bitmaps", kMessageMs, kCentredMessage);
  }
}

void ResetFileWatchState() { g_watch = FileWatchState{}; }

void NoteOwnFileWritten(const std::string& name) {
  if (!g_watch.on) return;
  // The listing names it as the directory does.
  const std::string listed = ResolveGameFileName(name);
  FileSignature signature;
  if (!SignatureOf(listed, signature)) return;
  g_watch.files.known[listed] = signature;
  g_watch.files.changed.erase(listed);
}

}  // namespace vokra
