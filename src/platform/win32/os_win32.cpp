// The operating-system services on Windows.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

// CommandLineToArgvW and SHChangeNotify; after windows.h, which they need.
#include <shellapi.h>
#include <shlobj.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>

#include "platform/os_services.h"

namespace vokra::platform::os {

namespace {

// The program's text, file names included, is UTF-8.
std::wstring Wide(const std::string& text) {
  if (text.empty()) return {};
  const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(),
                                    static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(static_cast<size_t>(n > 0 ? n : 0), L'\0');
  if (n > 0)
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                        out.data(), n);
  return out;
}

std::string Narrow(const std::wstring& text) {
  if (text.empty()) return {};
  const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(),
                                    static_cast<int>(text.size()), nullptr, 0,
                                    nullptr, nullptr);
  std::string out(static_cast<size_t>(n > 0 ? n : 0), '\0');
  if (n > 0)
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                        out.data(), n, nullptr, nullptr);
  return out;
}

// The full path of this program's .exe; empty when the system cannot say.
std::wstring ModulePath() {
  std::wstring path(32768, L'\0');
  const DWORD n =
      GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
  if (n == 0 || n >= path.size()) return {};
  path.resize(n);
  return path;
}

}  // namespace

// A named mutex: the system releases it when the process ends, however it
// ends. Backslashes separate the system's name spaces, so a name made from a
// path uses slashes instead.
bool InstanceLock::Acquire(const std::string& name) {
  std::string key = name;
  for (char& c : key)
    if (c == '\\') c = '/';
  HANDLE mutex = CreateMutexA(nullptr, FALSE, key.c_str());
  if (mutex == nullptr) return true;  // cannot tell: let this one run
  if (GetLastError() == ERROR_ALREADY_EXISTS) {
    CloseHandle(mutex);
    return false;
  }
  handle_ = reinterpret_cast<intptr_t>(mutex);
  return true;
}

std::string DesktopInstanceName(const std::string& name) { return name; }

namespace {

// The directory's identity, the same for every spelling of its path: the
// volume's serial number and the directory's file index. Empty when the
// system cannot tell.
std::string DirectoryIdentity(const std::string& dir) {
  HANDLE h =
      CreateFileW(Wide(dir).c_str(), FILE_READ_ATTRIBUTES,
                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return {};
  BY_HANDLE_FILE_INFORMATION info{};
  const bool ok = GetFileInformationByHandle(h, &info) != 0;
  CloseHandle(h);
  if (!ok) return {};
  char text[40];
  std::snprintf(text, sizeof text, "%08lx-%08lx%08lx",
                static_cast<unsigned long>(info.dwVolumeSerialNumber),
                static_cast<unsigned long>(info.nFileIndexHigh),
                static_cast<unsigned long>(info.nFileIndexLow));
  return text;
}

const char* HolderWord(GameHolder kind) {
  switch (kind) {
    case GameHolder::kEditor:
      return "editor";
    case GameHolder::kScript:
      return "script";
    case GameHolder::kCommand:
      return "command";
    case GameHolder::kUnknown:
      break;
  }
  return "unknown";
}

// A mutex of that name, of the whole machine (every session's programs
// must keep apart), created or opened: null when another user's program
// holds it (ours may not open theirs), else the handle, with exists set
// when it was there before.
HANDLE GameMutex(const std::string& name, bool& exists) {
  HANDLE h = CreateMutexA(nullptr, FALSE, ("Global\\" + name).c_str());
  exists = h == nullptr ? GetLastError() == ERROR_ACCESS_DENIED
                        : GetLastError() == ERROR_ALREADY_EXISTS;
  return h;
}

}  // namespace

// Named mutexes that exist while a process has them open: the system closes
// them with the process, however it ends. One keeps the game; a second,
// named for the holder's kind, says who holds it.
bool GameLock::Acquire(const std::string& dir, GameHolder self,
                       GameHolder& holder) {
  Release();
  const std::string id = DirectoryIdentity(dir);
  if (id.empty()) return true;  // nothing to lock: the program's reads will say
  const std::string name = "vokra-game-" + id;
  bool exists = false;
  HANDLE lock = GameMutex(name, exists);
  if (exists) {
    if (lock != nullptr) CloseHandle(lock);
    holder = GameHolder::kUnknown;
    for (GameHolder kind :
         {GameHolder::kEditor, GameHolder::kScript, GameHolder::kCommand}) {
      bool marked = false;
      HANDLE probe = GameMutex(name + "-" + HolderWord(kind), marked);
      if (probe != nullptr) CloseHandle(probe);
      if (marked) {
        holder = kind;
        break;
      }
    }
    return false;
  }
  if (lock == nullptr) return true;  // cannot tell: let this one run
  bool marked = false;
  HANDLE marker = GameMutex(name + "-" + HolderWord(self), marked);
  handle_ = reinterpret_cast<intptr_t>(lock);
  marker_ = reinterpret_cast<intptr_t>(marker);
  return true;
}

void GameLock::Release() {
  for (intptr_t* h : {&marker_, &handle_}) {
    if (*h != -1 && *h != 0) CloseHandle(reinterpret_cast<HANDLE>(*h));
    *h = -1;
  }
}

GameLock::~GameLock() { Release(); }

namespace {

// One argument as the C runtime of the started program splits its command
// line back: quoted, with backslashes doubled before a quote.
std::wstring QuotedArgument(const std::wstring& a) {
  if (!a.empty() && a.find_first_of(L" \t\n\v\"") == std::wstring::npos)
    return a;
  std::wstring out = L"\"";
  size_t backslashes = 0;
  for (wchar_t c : a) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    if (c == L'"')
      out.append(2 * backslashes + 1, L'\\');
    else
      out.append(backslashes, L'\\');
    backslashes = 0;
    out += c;
  }
  out.append(2 * backslashes, L'\\');
  out += L'"';
  return out;
}

std::wstring FoundOnPath(const std::wstring& name) {
  wchar_t found[MAX_PATH];
  const DWORD n =
      SearchPathW(nullptr, name.c_str(), L".exe", MAX_PATH, found, nullptr);
  return n > 0 && n < MAX_PATH ? std::wstring(found, n) : std::wstring();
}

}  // namespace

ChildProcess::~ChildProcess() { Finish(); }

bool ChildProcess::Start(const std::vector<std::string>& argv,
                         std::string& error) {
  if (argv.empty()) {
    error = "no program given";
    return false;
  }
  const std::wstring program = FoundOnPath(Wide(argv[0]));
  if (program.empty()) {
    error = "cannot start " + argv[0] + ": not found";
    return false;
  }
  std::wstring line;
  for (const std::string& a : argv) {
    if (!line.empty()) line += L' ';
    line += QuotedArgument(Wide(a));
  }
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE read = nullptr, write = nullptr;
  if (!CreatePipe(&read, &write, &inherit, 0)) {
    error = "cannot make a pipe";
    return false;
  }
  // Only the reading end goes to the program.
  SetHandleInformation(write, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW start{};
  start.cb = sizeof start;
  start.dwFlags = STARTF_USESTDHANDLES;
  start.hStdInput = read;
  start.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  start.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION info{};
  const BOOL started =
      CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, 0,
                     nullptr, nullptr, &start, &info);
  CloseHandle(read);
  if (!started) {
    CloseHandle(write);
    error = "cannot start " + argv[0];
    return false;
  }
  CloseHandle(info.hThread);
  input_ = reinterpret_cast<intptr_t>(write);
  process_ = reinterpret_cast<intptr_t>(info.hProcess);
  return true;
}

bool ChildProcess::Write(const uint8_t* data, size_t size) {
  if (input_ == -1) return false;
  while (size > 0) {
    DWORD written = 0;
    const DWORD chunk =
        size > (1u << 20) ? (1u << 20) : static_cast<DWORD>(size);
    if (!WriteFile(reinterpret_cast<HANDLE>(input_), data, chunk, &written,
                   nullptr) ||
        written == 0)
      return false;
    data += written;
    size -= written;
  }
  return true;
}

int ChildProcess::Finish() {
  if (input_ != -1) CloseHandle(reinterpret_cast<HANDLE>(input_));
  input_ = -1;
  if (process_ == -1) return -1;
  const HANDLE process = reinterpret_cast<HANDLE>(process_);
  process_ = -1;
  WaitForSingleObject(process, INFINITE);
  DWORD code = 0;
  const BOOL got = GetExitCodeProcess(process, &code);
  CloseHandle(process);
  return got ? static_cast<int>(code) : -1;
}

bool ProgramOnPath(const std::string& name) {
  return !FoundOnPath(Wide(name)).empty();
}

bool StandardErrorIsTerminal() { return _isatty(_fileno(stderr)) != 0; }

Answer AskYesNo(const std::string& title, const std::string& text) {
  const int answer =
      MessageBoxW(nullptr, Wide(text).c_str(), Wide(title).c_str(),
                  MB_YESNO | MB_ICONQUESTION | MB_SETFOREGROUND);
  if (answer == 0) return Answer::kNoOneToAsk;
  return answer == IDYES ? Answer::kYes : Answer::kNo;
}

void Tell(const std::string& title, const std::string& text, bool error) {
  MessageBoxW(
      nullptr, Wide(text).c_str(), Wide(title).c_str(),
      (error ? MB_ICONERROR : MB_ICONINFORMATION) | MB_OK | MB_SETFOREGROUND);
}

std::string DirectoryForOpenedFiles() {
  std::wstring path = ModulePath();
  const size_t slash = path.find_last_of(L"\\/");
  if (slash == std::wstring::npos) return ".";
  path.resize(slash);
  return Narrow(path);
}

namespace {

// The association lives in the user's own classes, which Windows reads
// before the machine's: no administrator is needed, and other users are
// not touched.
constexpr wchar_t kClasses[] = L"Software\\Classes\\";
constexpr wchar_t kExtension[] = L".vokramod";
constexpr wchar_t kProgId[] = L"Vokra.ModPackage";
constexpr wchar_t kDescription[] = L"VOKRA mod package";
// Where Windows keeps the program a user picked with Open with > Always,
// which comes before any program's registration and which no program may
// set.
constexpr wchar_t kUserChoice[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts\\."
    L"vokramod\\UserChoice";

std::string KeyName(const std::wstring& key) {
  return "HKEY_CURRENT_USER\\Software\\Classes\\" + Narrow(key);
}

// The system's words for an error code, without the line end and full
// stop, which follow in our own sentence.
std::string SystemMessage(LSTATUS code) {
  wchar_t* text = nullptr;
  const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER |
                                     FORMAT_MESSAGE_FROM_SYSTEM |
                                     FORMAT_MESSAGE_IGNORE_INSERTS,
                                 nullptr, static_cast<DWORD>(code), 0,
                                 reinterpret_cast<LPWSTR>(&text), 0, nullptr);
  std::wstring words = n > 0 && text != nullptr ? std::wstring(text, n) : L"";
  if (text != nullptr) LocalFree(text);
  while (!words.empty() && (words.back() == L'\r' || words.back() == L'\n' ||
                            words.back() == L'.' || words.back() == L' '))
    words.pop_back();
  if (words.empty()) return "error " + std::to_string(code);
  return Narrow(words);
}

class Key {
 public:
  Key() = default;
  Key(const Key&) = delete;
  Key& operator=(const Key&) = delete;
  ~Key() {
    if (h_ != nullptr) RegCloseKey(h_);
  }
  HKEY* Out() { return &h_; }
  HKEY Get() const { return h_; }

 private:
  HKEY h_ = nullptr;
};

bool KeyExists(const std::wstring& path) {
  Key key;
  return RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_QUERY_VALUE,
                       key.Out()) == ERROR_SUCCESS;
}

// A text value of a key of the current user; empty when there is none.
std::wstring ReadText(const std::wstring& path, const wchar_t* name) {
  DWORD size = 0;
  if (RegGetValueW(HKEY_CURRENT_USER, path.c_str(), name, RRF_RT_REG_SZ,
                   nullptr, nullptr, &size) != ERROR_SUCCESS ||
      size == 0)
    return {};
  std::wstring value(size / sizeof(wchar_t), L'\0');
  if (RegGetValueW(HKEY_CURRENT_USER, path.c_str(), name, RRF_RT_REG_SZ,
                   nullptr, value.data(), &size) != ERROR_SUCCESS)
    return {};
  value.resize(size / sizeof(wchar_t));
  while (!value.empty() && value.back() == L'\0') value.pop_back();
  return value;
}

// The default value of a key of the classes (sub: below kClasses).
std::wstring ClassText(const std::wstring& sub) {
  return ReadText(kClasses + sub, nullptr);
}

bool WriteClassText(const std::wstring& sub, const std::wstring& value,
                    std::string& error) {
  Key key;
  LSTATUS s =
      RegCreateKeyExW(HKEY_CURRENT_USER, (kClasses + sub).c_str(), 0, nullptr,
                      0, KEY_SET_VALUE, nullptr, key.Out(), nullptr);
  if (s == ERROR_SUCCESS)
    s = RegSetValueExW(
        key.Get(), nullptr, 0, REG_SZ,
        reinterpret_cast<const BYTE*>(value.c_str()),
        static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
  if (s == ERROR_SUCCESS) return true;
  error = "cannot write " + KeyName(sub) + ": " + SystemMessage(s);
  return false;
}

bool SameProgId(const std::wstring& a, const std::wstring& b) {
  return CompareStringOrdinal(a.c_str(), -1, b.c_str(), -1, TRUE) == CSTR_EQUAL;
}

// The program a command line of an association starts: its first word,
// quoted or not.
std::wstring ProgramOf(const std::wstring& command) {
  if (!command.empty() && command[0] == L'"') {
    const size_t end = command.find(L'"', 1);
    return command.substr(1, end == std::wstring::npos ? end : end - 1);
  }
  return command.substr(0, command.find(L' '));
}

// Another program's association, in words: its name, and the program its
// command starts when the system says.
std::string Association(const std::wstring& progId) {
  const std::wstring program =
      ProgramOf(ClassText(progId + L"\\shell\\open\\command"));
  return Narrow(progId) + (program.empty() ? "" : " (" + Narrow(program) + ")");
}

bool Register(std::string& said, std::string& error) {
  const std::wstring exe = ModulePath();
  if (exe.empty()) {
    error = "cannot tell where this vokra.exe is";
    return false;
  }
  const std::wstring before = ClassText(kExtension);
  const bool ours = SameProgId(before, kProgId);
  const std::wstring beforeProgram =
      ours ? ProgramOf(
                 ClassText(std::wstring(kProgId) + L"\\shell\\open\\command"))
           : L"";
  const bool madeProgId = !KeyExists(kClasses + std::wstring(kProgId));
  const std::wstring quoted = L"\"" + exe + L"\"";
  const std::wstring prog(kProgId);
  // The program's entry first and the extension last, so that a failure
  // on the way never sends the files to an entry half made.
  if (!WriteClassText(prog, kDescription, error) ||
      !WriteClassText(prog + L"\\DefaultIcon", quoted + L",0", error) ||
      !WriteClassText(prog + L"\\shell\\open\\command", quoted + L" \"%1\"",
                      error) ||
      !WriteClassText(kExtension, prog, error)) {
    if (madeProgId)
      RegDeleteTreeW(HKEY_CURRENT_USER, (kClasses + prog).c_str());
    return false;
  }
  SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST, nullptr, nullptr);
  said = "vokra: .vokramod files now open with " + Narrow(exe) +
         ": a double-click on one shows what the mod changes and asks "
         "whether to apply it to the game in " +
         DirectoryForOpenedFiles() + "\n";
  if (ours && !beforeProgram.empty() &&
      CompareStringOrdinal(beforeProgram.c_str(), -1, exe.c_str(), -1, TRUE) !=
          CSTR_EQUAL)
    said += "vokra: they opened with " + Narrow(beforeProgram) +
            " before, which no longer opens them\n";
  else if (!before.empty() && !ours)
    said += "vokra: they opened with " + Association(before) +
            " before: vokra.exe takes its place\n";
  const std::wstring choice = ReadText(kUserChoice, L"ProgId");
  if (!choice.empty() && !SameProgId(choice, kProgId))
    said += "vokra: but you chose " + Association(choice) +
            " for them in Windows (Open with, Always), which comes first: "
            "choose vokra.exe there once to use it\n";
  return true;
}

bool Unregister(std::string& said, std::string& error) {
  const std::wstring before = ClassText(kExtension);
  const bool ours = SameProgId(before, kProgId);
  const std::wstring prog(kProgId);
  const bool progIdThere = KeyExists(kClasses + prog);
  const std::wstring program =
      ProgramOf(ClassText(prog + L"\\shell\\open\\command"));
  if (ours) {
    // Only the value --register set: whatever else another program keeps
    // under the extension (its Open with list) stays, and the key goes
    // only once empty.
    Key key;
    const std::wstring path = kClasses + std::wstring(kExtension);
    LSTATUS s = RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0,
                              KEY_SET_VALUE | KEY_QUERY_VALUE, key.Out());
    if (s == ERROR_SUCCESS) s = RegDeleteValueW(key.Get(), nullptr);
    if (s != ERROR_SUCCESS) {
      error = "cannot remove the default value of " + KeyName(kExtension) +
              ": " + SystemMessage(s);
      return false;
    }
    DWORD subkeys = 0, values = 0;
    if (RegQueryInfoKeyW(key.Get(), nullptr, nullptr, nullptr, &subkeys,
                         nullptr, nullptr, &values, nullptr, nullptr, nullptr,
                         nullptr) == ERROR_SUCCESS &&
        subkeys == 0 && values == 0) {
      s = RegDeleteKeyW(HKEY_CURRENT_USER, path.c_str());
      if (s != ERROR_SUCCESS) {
        error =
            "cannot remove " + KeyName(kExtension) + ": " + SystemMessage(s);
        return false;
      }
    }
  }
  if (progIdThere) {
    const LSTATUS s =
        RegDeleteTreeW(HKEY_CURRENT_USER, (kClasses + prog).c_str());
    if (s != ERROR_SUCCESS) {
      error = "cannot remove " + KeyName(prog) + ": " + SystemMessage(s);
      return false;
    }
  }
  if (ours || progIdThere)
    SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST, nullptr, nullptr);
  const std::string of = program.empty() ? "vokra" : Narrow(program);
  if (ours) {
    said = "vokra: .vokramod files no longer open with " + of + "\n";
  } else if (!before.empty()) {
    said = "vokra: .vokramod files open with " + Association(before) +
           ", not vokra: left as they are\n";
    if (progIdThere)
      said += "vokra: removed vokra's unused entry " + KeyName(prog) + "\n";
  } else if (progIdThere) {
    said =
        "vokra: .vokramod files were not registered to open with vokra; "
        "removed its unused entry " +
        KeyName(prog) + "\n";
  } else {
    said =
        "vokra: nothing to undo: .vokramod files are not registered to "
        "open with vokra\n";
  }
  return true;
}

}  // namespace

bool RegisterPackageType(bool on, std::string& said, std::string& error) {
  return on ? Register(said, error) : Unregister(said, error);
}

bool FilesAreDropped() { return true; }

bool LeaveOwnConsole() {
  DWORD processes[2];
  // Only this program on the console: Explorer opened it for us.
  return GetConsoleProcessList(processes, 2) == 1 && FreeConsole() != 0;
}

InstanceLock::~InstanceLock() {
  if (handle_ != -1) CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

bool SyncFile(std::FILE* file) {
  if (std::fflush(file) != 0) return false;
  const intptr_t handle = _get_osfhandle(_fileno(file));
  if (handle == -1) return false;
  return FlushFileBuffers(reinterpret_cast<HANDLE>(handle)) != 0;
}

// Windows has no such hint for a file: its flush writes it out.
void StartWriteback(std::FILE*) {}

bool RenameOver(const std::string& from, const std::string& to) {
  if (MoveFileExW(Wide(from).c_str(), Wide(to).c_str(),
                  MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0)
    return true;
  // Said as the C library says its failures, so that the save can tell why.
  switch (GetLastError()) {
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      errno = ENOSPC;
      break;
    case ERROR_ACCESS_DENIED:
      errno = EACCES;
      break;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      errno = EBUSY;
      break;
    case ERROR_WRITE_PROTECT:
      errno = EROFS;
      break;
    default:
      errno = EIO;
  }
  return false;
}

// MoveFileEx with MOVEFILE_WRITE_THROUGH returns only once the rename is on
// the disk: there is nothing left to flush.
// New files take their permissions from the folder, as the ones they
// replace did: there is no owner to carry over.
void CopyOwner(const std::string&, const std::string&) {}

bool SyncDirectory(const std::string&) { return true; }

LocalTime CurrentLocalTime() {
  SYSTEMTIME t{};
  ::GetLocalTime(&t);
  return {t.wYear, t.wMonth,  t.wDay,   t.wDayOfWeek,
          t.wHour, t.wMinute, t.wSecond};
}

// Windows has no limit on a file's size for a process.
void FailWritesPastFileSizeLimit() {}

std::vector<std::string> ProgramArguments(int argc, char** argv) {
  int count = 0;
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) return std::vector<std::string>(argv, argv + argc);
  std::vector<std::string> out;
  for (int i = 0; i < count; ++i) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, nullptr, 0,
                                         nullptr, nullptr);
    std::string a(static_cast<size_t>(std::max(size, 1)) - 1, '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, a.data(), size, nullptr,
                        nullptr);
    out.push_back(std::move(a));
  }
  LocalFree(wide);
  return out;
}

void UseBinaryStandardStreams() {
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
}

void WriteStandardOutput(const char* text, size_t size) {
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  while (size > 0 && out != nullptr && out != INVALID_HANDLE_VALUE) {
    DWORD written = 0;
    if (!WriteFile(out, text, static_cast<DWORD>(size), &written, nullptr) ||
        written == 0)
      return;
    text += written;
    size -= written;
  }
}

void EndProcessNow(int code) {
  TerminateProcess(GetCurrentProcess(), static_cast<UINT>(code));
  ExitProcess(static_cast<UINT>(code));  // not reached
}

}  // namespace vokra::platform::os
