#include "modes/replay/playback.h"

#include <cstdio>

#include "core/display.h"
#include "core/frame_clock.h"
#include "core/game_text.h"
#include "core/messages.h"
#include "core/mode.h"
#include "core/pitch_data.h"
#include "core/shell.h"
#include "core/sprite_draw.h"
#include "modes/replay/recording.h"
#include "modes/replay/replay.h"
#include "modes/replay/team_sprites.h"

namespace vokra {

using namespace win;

namespace {

PlaybackState g_playback;

// The drawer never stops the playback it is drawing: the posted Escape
// reaches PlaybackKey once the drawing is done.
void PostStop() { PostAppMessage(WM_KEYDOWN, VK_ESCAPE, 0); }

void SampleFrameRate() {
  auto& p = g_playback;
  auto& platform = Platform();
  p.framesSinceSample = static_cast<uint8_t>(p.framesSinceSample + 1);
  const uint32_t now = platform.TickCount();
  const uint32_t elapsed = now - p.lastSample;
  if (elapsed < kRateSampleMs) return;
  p.displayedRate =
      static_cast<uint8_t>(uint32_t{p.framesSinceSample} * 1000 / elapsed);
  p.lastSample = platform.TickCount();
  p.framesSinceSample = 0;
  if (p.flags & kPlaybackPaused) p.displayedRate = 0;
}

}  // namespace

PlaybackState& Playback() { return g_playback; }

void ResetPlaybackState() {
  ResetRecordingState();
  ResetTeamSpriteState();
  g_playback = PlaybackState{};
}

void StartPlayback(const RecordingHeader& header) {
  auto& s = Shell();
  StartFrameClock(PlaybackTick);
  Recording().pitchNumber = header.pitchNumber;
  ApplyPitchType(header.pitchType);
  g_playback.teamSpritesLoaded =
      LoadTeamSprites(header.teams[0], header.teams[1]);
  if (!g_playback.teamSpritesLoaded) {
    StopPlayback();
    return;
  }
  s.appFlags &= ~AF_HELP;
  ResetFrameRate();
  StopMenuBlink();
  s.modes[kReplayModeIndex].draw = DrawPlaybackFrame;
  g_playback.flags =
      Recording().kind == RecordingKind::Replay ? kPlaybackReplay : 0;
  g_playback.frameShown = false;
  SetKeyCapture(PlaybackKey);
}

void PlaybackTick() {
  if (!(g_playback.flags & kPlaybackPaused)) RequestRedraw();
}

uint8_t* DrawPlaybackFrame(uint8_t* frame, int pitch) {
  auto& r = Recording();
  auto& p = g_playback;
  const std::span<const uint8_t> data(r.data);
  if (!r.loaded || r.cursor.word >= StreamWordCount(data)) {
    PostStop();
    return frame;
  }
  SampleFrameRate();

  // Paused, and not a step: the frame on screen again, the cursor left on
  // the one after it.
  const bool again =
      (p.flags & kPlaybackPaused) && !(p.flags & kPlaybackStep) && p.frameShown;
  const StreamPosition next = r.cursor;
  if (again) r.cursor = p.shownAt;
  const StreamPosition shown = r.cursor;
  const StreamFrame f = ReadStreamFrame(data, r.kind, r.cursor);
  // A stream that ends before any frame start has nothing to draw.
  if (!f.hasStart) {
    PostStop();
    return frame;
  }
  RenderPitch(frame, static_cast<uint32_t>(f.camera.x),
              static_cast<uint32_t>(f.camera.y), pitch, r.pitchNumber, false,
              false);
  for (size_t i = f.spritesBegin; i < f.spritesEnd; ++i) {
    const RecordedSprite s = DecodeSprite(StreamWord(data, i));
    // The position is the sprite's top-left pixel, not its hot spot.
    DrawSprite(s.x, s.y, frame, StreamSprite(s.number), pitch, -1);
  }
  if (f.hasScore) {
    char score[24];
    std::snprintf(score, sizeof score, "%d-%d", f.score.first, f.score.second);
    DrawGameText(score, 0, 0, frame, pitch, true, -1, 0);
  }
  if (p.flags & kPlaybackShowRate) {
    DrawGameText("fps", 270, 0, frame, pitch, true, -1, 0);
    DrawNumber(p.displayedRate, 302, 0, frame, pitch, true);
  }
  // Over even while paused: the last frame has been shown.
  if (f.over) {
    PostStop();
    return frame;
  }
  // Paused, the next drawing shows this frame again, also when it closed a
  // highlight clip.
  if (again) {
    r.cursor = next;
  } else {
    p.shownAt = shown;
    p.frameShown = true;
  }
  p.flags &= static_cast<uint8_t>(~kPlaybackStep);
  return frame;
}

bool PlaybackKey(uint32_t vk, uint32_t) {
  auto& p = g_playback;
  switch (vk) {
    case VK_ESCAPE:
      StopPlayback();
      return false;
    case 'F':
      p.flags ^= kPlaybackShowRate;
      return false;
    case 'N':
      if (!(p.flags & kPlaybackPaused)) return false;
      p.flags |= kPlaybackStep;
      return true;
    case 'P':
      p.flags ^= kPlaybackPaused;
      return false;
    case VK_ADD:
      SetFrameRate(GetFrameRate() + 1);
      return false;
    case VK_SUBTRACT:
      SetFrameRate(GetFrameRate() - 1);
      return false;
    default:
      return false;
  }
}

void StopPlayback() {
  auto& s = Shell();
  s.modes[kReplayModeIndex].draw = DrawReplayMenu;
  StartFrameClock(nullptr);
  ReleaseRecording();
  SetPalette(&StandardPalette, &s.currentFrame, 0);
  SetKeyCapture(nullptr);
  if (g_playback.teamSpritesLoaded) {
    ReleaseTeamSprites();
    g_playback.teamSpritesLoaded = false;
  }
  StartMenuBlink();
  RequestRedraw();
}

}  // namespace vokra
