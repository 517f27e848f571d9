// The window tests' helper under Wine, for what X cannot do: posts a window
// message to the editor's window, or tells or changes the window's state as
// the system sees it.
//   probe post MESSAGE   probe state   probe restore
//   probe desktop: waits until the Wine prefix has its desktop window
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  if (std::strcmp(argv[1], "desktop") == 0) {
    // Wine starts the process that owns the desktop when a program first
    // asks for it and gives up after a few seconds, which a busy machine
    // can exceed; asked again, it tries again.
    for (int tries = 0; tries < 240; ++tries) {
      if (IsWindow(GetDesktopWindow())) return 0;
      Sleep(500);
    }
    std::fprintf(stderr, "probe: no desktop window\n");
    return 5;
  }
  HWND w = FindWindowA(nullptr, "VOKRA Picture Editor");
  if (!w) {
    std::fprintf(stderr, "probe: no editor window\n");
    return 3;
  }
  if (std::strcmp(argv[1], "post") == 0 && argc == 3) {
    const UINT msg = static_cast<UINT>(std::strtoul(argv[2], nullptr, 0));
    return PostMessageA(w, msg, 0, 0) ? 0 : 4;
  }
  if (std::strcmp(argv[1], "state") == 0) {
    const char* shown = !IsWindowVisible(w) ? "hidden"
                        : IsIconic(w)       ? "minimized"
                                            : "normal";
    std::printf("%s %s\n", shown,
                GetForegroundWindow() == w ? "active" : "inactive");
    return 0;
  }
  if (std::strcmp(argv[1], "restore") == 0) {
    ShowWindow(w, SW_RESTORE);
    SetForegroundWindow(w);
    return 0;
  }
  return 2;
}
