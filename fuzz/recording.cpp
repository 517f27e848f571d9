// A recording as REPLAY MODE plays it: the input (its first byte picks a
// highlight or a replay) is FUZZ.HIL or FUZZ.RPL in the game directory,
// loaded by the file menus' action (header, team blocks and their team
// files), then played frame by frame through the frame walk until it stops.
#include "modes/replay/recording.h"

#include <cstddef>
#include <cstdint>

#include "base/files.h"
#include "core/frame.h"
#include "fuzz_game.h"
#include "modes/replay/playback.h"
#include "modes/replay/replay.h"
#include "modes/replay/replay_menu.h"

using namespace vokra;
using namespace vokra::fuzz;

namespace {

// Far more frames than any recording of the input sizes holds: a walk that
// gets this far has stopped moving.
constexpr int kMaxFrames = 1 << 20;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  StartGame([] {
    std::vector<Bytes> seeds;
    for (const std::string& name : ListGameFiles("*.hil"))
      seeds.push_back(WithPrefix({0}, ReadGameFile(name)));
    for (const std::string& name : ListGameFiles("*.rpl"))
      seeds.push_back(WithPrefix({1}, ReadGameFile(name)));
    return seeds;
  });
  EnterMode(kReplayModeIndex);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::span<const uint8_t> input(data, size);
  const RecordingKind kind = (TakeValue(input, 1) & 1)
                                 ? RecordingKind::Replay
                                 : RecordingKind::Highlight;
  const std::string name = RecordingFileName("FUZZ", kind);
  WriteGameFile(name, input);
  LoadRecording("FUZZ", kind);
  // The frame exactly as large as the screen, so that a sprite drawn past
  // its edge is caught.
  std::vector<uint8_t> frame(kFrameWidth * kFrameHeight);
  for (int n = 0; n < kMaxFrames && RecordingLoaded(); ++n) {
    const StreamPosition before = LoadedRecording().next;
    DrawPlaybackFrame(frame.data(), kFrameWidth);
    Pump();
    if (RecordingLoaded() && LoadedRecording().next == before) {
      std::fprintf(stderr, "the frame walk does not move on\n");
      std::abort();
    }
  }
  if (RecordingLoaded()) {
    std::fprintf(stderr, "the playback does not end\n");
    std::abort();
  }
  while (RemoveFirstNoticeFor(kReplayModeIndex)) {
  }
  RemoveGameFile(name);
  return 0;
}
