// vokra clip: a recording played through REPLAY MODE's own playback, frame
// by frame at its 70 frames a second, into an animated PNG, a GIF or
// (through the ffmpeg program) an MP4 video.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>

#include "app/vokra_cli.h"
#include "base/files.h"
#include "base/strings.h"
#include "base/win_codes.h"
#include "core/display.h"
#include "core/messages.h"
#include "core/shell.h"
#include "formats/apng.h"
#include "formats/gif.h"
#include "modes/replay/recording.h"
#include "modes/replay/replay.h"
#include "modes/replay/replay_menu.h"
#include "platform/headless/headless_platform.h"
#include "platform/os_services.h"

namespace vokra::cli {

namespace {

namespace fs = std::filesystem;

constexpr const char kHelp[] =
    "usage: vokra clip RECORDING OUT.png|OUT.gif|OUT.mp4 [--scale N]\n"
    "                  [--from SECONDS] [--to SECONDS]\n"
    "       (with --game DIR: the game's directory, default the current one)\n"
    "\n"
    "Plays a highlight (.hil) or replay (.rpl) as REPLAY MODE does, at its\n"
    "70 frames a second, and writes every frame as the editor shows it:\n"
    "  .png  an animated PNG with the recording's 256 colours, one frame\n"
    "        every 1/70 s, looping;\n"
    "  .gif  a GIF at the highest rate a GIF keeps (50 frames a second: five\n"
    "        of every seven frames, each shown 2/100 s), looping;\n"
    "  .mp4  an H.264 video (yuv420p), made by the ffmpeg program, which must\n"
    "        be installed.\n"
    "RECORDING is a file name in the game's directory or a path. --scale N\n"
    "(1..8, default 1) enlarges each pixel to NxN. --from and --to keep the\n"
    "part of the recording between those times; a highlight's clips play\n"
    "one after another. A clip replaces an old one of its name whole, and\n"
    "is never written over a file of a game or over the recording.\n";

constexpr int kFramesPerSecond = 70;
constexpr size_t kMaxFrames = 70 * 60 * 60;  // an hour

using Palette = std::array<uint8_t, 768>;

// Where the frames go.
class ClipWriter {
 public:
  virtual ~ClipWriter() = default;
  virtual bool Add(std::span<const uint8_t> frame, const Palette& palette,
                   std::string& error) = 0;
  virtual bool Finish(std::string& error) = 0;
  // What the finished file holds, for the line that tells of it: the
  // frames or images it stores and how long they play, given the frames
  // of the recording that were added.
  struct Length {
    int count = 0;
    const char* noun = "frame";
    double seconds = 0;
  };
  virtual Length FileLength(size_t added) const {
    return {static_cast<int>(added), "frame",
            static_cast<double>(added) / kFramesPerSecond};
  }
};

// The ffmpeg program, fed frames of 24-bit colour through a pipe; it
// enlarges them by whole pixels and makes the even-sized yuv420p video
// that every player shows.
class Mp4Writer : public ClipWriter {
 public:
  Mp4Writer(fs::path out, int scale) : out_(std::move(out)), scale_(scale) {}
  bool Start(std::string& error) {
    temp_ = out_;
    temp_ += ".vokra-writing.mp4";
    const std::vector<std::string> argv = {
        "ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin",
        // A failed write (a full disk, a file-size limit) ends it with a
        // failure, not with a file cut short and status 0.
        "-xerror", "-y", "-f", "rawvideo", "-pix_fmt", "rgb24", "-video_size",
        "320x200", "-framerate", std::to_string(kFramesPerSecond), "-i",
        "pipe:0", "-vf",
        Format("scale=%d:%d:flags=neighbor", 320 * scale_, 200 * scale_),
        "-c:v", "libx264", "-pix_fmt", "yuv420p", "-movflags", "+faststart",
        "-f", "mp4", Utf8OfPath(temp_)};
    return ffmpeg_.Start(argv, error);
  }
  bool Add(std::span<const uint8_t> frame, const Palette& palette,
           std::string& error) override {
    rgb_.resize(frame.size() * 3);
    for (size_t i = 0; i < frame.size(); ++i)
      std::copy_n(&palette[3 * size_t{frame[i]}], 3, &rgb_[3 * i]);
    if (ffmpeg_.Write(rgb_.data(), rgb_.size())) return true;
    error = "ffmpeg stopped reading the frames";
    return false;
  }
  bool Finish(std::string& error) override {
    const int status = ffmpeg_.Finish();
    std::error_code ec;
    if (status != 0) {
      fs::remove(temp_, ec);
      error = Format("ffmpeg failed (status %d)", status);
      return false;
    }
    fs::rename(temp_, out_, ec);
    if (ec) {
      fs::remove(temp_, ec);
      error = "cannot write " + PathText(out_);
      return false;
    }
    return true;
  }
  ~Mp4Writer() override {
    if (!temp_.empty()) {
      ffmpeg_.Finish();
      std::error_code ec;
      if (fs::exists(temp_, ec)) fs::remove(temp_, ec);
    }
  }

 private:
  fs::path out_, temp_;
  int scale_;
  platform::os::ChildProcess ffmpeg_;
  std::vector<uint8_t> rgb_;
};

std::vector<Rgb> ColoursOf(const Palette& palette) {
  std::vector<Rgb> colours(256);
  for (size_t i = 0; i < 256; ++i)
    colours[i] = {palette[3 * i], palette[3 * i + 1], palette[3 * i + 2]};
  return colours;
}

// Files written whole at the end, beside the name first and then renamed.
bool WriteClip(const fs::path& out, std::vector<uint8_t> bytes,
               std::string& error) {
  const UserFile file[] = {{out, std::move(bytes)}};
  return WriteUserFiles(file, error);
}

// The recording's own 256 colours, one frame every 1/70 s.
class ApngClip : public ClipWriter {
 public:
  ApngClip(fs::path out, int scale) : out_(std::move(out)), scale_(scale) {}
  bool Add(std::span<const uint8_t> frame, const Palette& palette,
           std::string& error) override {
    if (!writer_) {
      palette_ = palette;
      writer_ =
          std::make_unique<ApngWriter>(kFrameWidth, kFrameHeight, scale_,
                                       ColoursOf(palette), 1, kFramesPerSecond);
    } else if (palette != palette_) {
      error =
          "the recording changes its colours: an animated PNG has one "
          "palette";
      return false;
    }
    writer_->AddFrame(frame);
    return true;
  }
  bool Finish(std::string& error) override {
    return writer_ && WriteClip(out_, writer_->Finish(), error);
  }
  // Frames equal to the one before lengthen it in the file.
  Length FileLength(size_t) const override {
    if (!writer_) return {};
    // The file's delays add up to the end's time rounded to the ms.
    const int64_t ms =
        (2 * int64_t{writer_->added()} * 1000 + kFramesPerSecond) /
        (2 * kFramesPerSecond);
    return {writer_->written(), "frame", static_cast<double>(ms) / 1000};
  }

 private:
  fs::path out_;
  int scale_;
  Palette palette_{};
  std::unique_ptr<ApngWriter> writer_;
};

// GIF's delays are hundredths of a second, and players show less than two
// as ten: five of every seven frames, each for 2/100 s, keep the time of
// every seven (1/10 s) exactly.
class GifClip : public ClipWriter {
 public:
  // uses: how many pixels of all the frames are of each index.
  GifClip(fs::path out, int scale, std::span<const uint64_t, 256> uses)
      : out_(std::move(out)), scale_(scale), uses_(uses.begin(), uses.end()) {}
  bool Add(std::span<const uint8_t> frame, const Palette& palette,
           std::string& error) override {
    if (!writer_) {
      palette_ = palette;
      colours_ = CompactGifColours(ColoursOf(palette),
                                   std::span<const uint64_t, 256>(uses_));
      writer_ = std::make_unique<GifWriter>(kFrameWidth, kFrameHeight, scale_,
                                            colours_.palette, colours_.free);
    } else if (palette != palette_) {
      error = "the recording changes its colours: this GIF has one palette";
      return false;
    }
    // Frame n of the clip is shown from n/70 s; kept frame j from j/50 s,
    // the frame the recording shows then.
    const size_t n = frames_++;
    if (n == (kept_ * 7) / 5) {
      if (kept_ > 0) writer_->AddFrame(held_, 2);
      held_.resize(frame.size());
      std::transform(frame.begin(), frame.end(), held_.begin(),
                     [&](uint8_t v) { return colours_.index[v]; });
      ++kept_;
    }
    return true;
  }
  bool Finish(std::string& error) override {
    if (!writer_) return false;
    // The last kept frame lasts to the end of the recording's time.
    const size_t total =
        (frames_ * 100 + kFramesPerSecond / 2) / kFramesPerSecond;
    const size_t before = 2 * (kept_ - 1);
    writer_->AddFrame(held_, static_cast<uint16_t>(std::max<size_t>(
                                 2, total - std::min(total, before))));
    return WriteClip(out_, writer_->Finish(), error);
  }
  // Five of seven frames are kept and those that show nothing new are
  // merged: the file's images, in its own hundredths of a second.
  Length FileLength(size_t) const override {
    if (!writer_) return {};
    return {writer_->images(), "image",
            static_cast<double>(writer_->centiseconds()) / 100};
  }

 private:
  fs::path out_;
  int scale_;
  std::vector<uint64_t> uses_;
  Palette palette_{};
  GifColours colours_;
  std::unique_ptr<GifWriter> writer_;
  std::vector<uint8_t> held_;
  size_t frames_ = 0, kept_ = 0;
};

// Plays the recording and hands every frame on, from frame first up to
// (not including) frame end. False with the reason.
bool PlayFrames(
    Game& game, const fs::path& path, bool bare, RecordingKind kind,
    size_t first, size_t end,
    const std::function<bool(std::span<const uint8_t>, const Palette&, size_t,
                             std::string&)>& frame,
    size_t& shown, std::string& error) {
  platform::HeadlessPlatform& p = game.Platform();
  SendAppMessage(win::WM_KEYDOWN, win::VK_F9, 0);
  game.Pump();
  // A bare name is the game's recording, where the game has one of that
  // name; a path (or a name the game lacks) is the file itself, also one
  // outside the game: the game's team files still give the kits.
  std::error_code ec;
  const std::string name = PathText(path.filename());
  GameFile file;
  if (bare)
    file = OpenGameFile(ResolveGameFileName(name), GF_READ | GF_SHARE_READ);
  if (!file.Valid() && fs::exists(path, ec))
    file = GameFile(OpenUtf8(PathText(path), "rb"));
  if (!file.Valid()) {
    error = "cannot open " +
            (bare ? name + ": the game has no such recording, nor is it in " +
                        PathText(path.parent_path())
                  : PathText(path));
    return false;
  }
  LoadRecordingFrom(std::move(file), name, kind);
  game.Pump();
  if (!RecordingLoaded()) {
    const std::vector<Notice> notices = QueuedNotices();
    error = notices.empty() ? "the recording cannot be played"
                            : notices.back().text;
    std::replace(error.begin(), error.end(), '\n', ' ');
    // The editor's notice of a read error names no file.
    if (error.find(name) == std::string::npos)
      error = PathText(path.filename()) + ": " + error;
    return false;
  }
  ShowMessage("", 0, 0);  // no mode name over the first frames
  Palette palette{};
  shown = 0;
  for (size_t k = 0; RecordingLoaded() && k < end; ++k) {
    const StreamPosition before = LoadedRecording().next;
    PresentFrame();
    // A drawing that read no frame only found the end of the stream.
    if (LoadedRecording().next.word == before.word && RecordingLoaded() &&
        k > 0)
      break;
    if (k >= first) {
      std::copy(p.ScreenPalette().begin(), p.ScreenPalette().end(),
                palette.begin());
      if (!frame(p.ScreenPixels(), palette, k, error)) return false;
      ++shown;
    }
    game.Pump();
  }
  // A part of the recording leaves it playing: stopped as the user stops
  // it, the next playing of it starts as this one did.
  if (RecordingLoaded()) {
    SendAppMessage(win::WM_KEYDOWN, win::VK_ESCAPE, 0);
    game.Pump();
  }
  return true;
}

}  // namespace

Request ParseClipCommand(std::span<const std::string> args) {
  static constexpr const char* kOptions[] = {"--scale", "--from", "--to"};
  Arguments a;
  std::string error;
  if (!ReadArguments(args, kOptions, a, error))
    return WrongCommandLine{"clip", error};
  if (a.help) return ShowText{kHelp};
  if (a.positional.size() != 2)
    return WrongCommandLine{"clip", "clip takes a RECORDING and an OUT file"};
  ClipRequest r;
  long scale = 1;
  if (a.values.count("--scale") &&
      !ReadNumber(a.values.at("--scale"), 1, 8, scale))
    return WrongCommandLine{"clip", "--scale is a whole number from 1 to 8"};
  r.scale = static_cast<int>(scale);
  double from = 0, to = 1e9;
  if (a.values.count("--from") && !ReadSeconds(a.values.at("--from"), from))
    return WrongCommandLine{"clip", "--from is a number of seconds"};
  if (a.values.count("--to") && !ReadSeconds(a.values.at("--to"), to))
    return WrongCommandLine{"clip", "--to is a number of seconds"};
  if (to <= from)
    return WrongCommandLine{"clip", "--to must come after --from"};
  const std::string recordingExt = ExtensionOf(a.positional[0]);
  if (recordingExt != ".hil" && recordingExt != ".rpl")
    return WrongCommandLine{"clip", "a recording is a .hil or a .rpl file"};
  r.recording = a.positional[0];
  r.highlight = recordingExt == ".hil";
  const std::string ext = ExtensionOf(a.positional[1]);
  if (ext != ".png" && ext != ".gif" && ext != ".mp4")
    return WrongCommandLine{"clip",
                            "the clip is a .png, a .gif or a .mp4 file"};
  r.out = a.positional[1];
  r.kind = ext == ".png"   ? ClipKind::kApng
           : ext == ".gif" ? ClipKind::kGif
                           : ClipKind::kMp4;
  // Frame k is shown from k/70 s on.
  r.first = static_cast<size_t>(std::ceil(from * kFramesPerSecond - 1e-9));
  r.end = static_cast<size_t>(
      std::min<double>(kMaxFrames, std::ceil(to * kFramesPerSecond - 1e-9)));
  return r;
}

int RunClip(const ClipRequest& r, const std::string& gameDir) {
  std::string error;
  if (r.kind == ClipKind::kMp4 && !platform::os::ProgramOnPath("ffmpeg"))
    return Fail("clip", ".mp4 needs the ffmpeg program");
  const fs::path recording = UserPath(r.recording);
  const bool bare = r.recording.find_first_of("/\\") == std::string::npos;
  const RecordingKind kind =
      r.highlight ? RecordingKind::Highlight : RecordingKind::Replay;
  const fs::path out = UserPath(r.out);
  const size_t first = r.first, end = r.end;
  const long scale = r.scale;
  const CommandInput inputs[] = {{recording, "the recording it plays"}};
  const fs::path games[] = {UserPath(gameDir)};
  if (!CheckOutputs(std::span(&out, 1), inputs, games, error))
    return Fail("clip", error);

  Game game;
  if (!game.Open(gameDir, error, true)) return Fail("clip", error);
  std::unique_ptr<ClipWriter> writer;
  size_t shown = 0;
  if (r.kind == ClipKind::kMp4) {
    auto mp4 = std::make_unique<Mp4Writer>(out, static_cast<int>(scale));
    if (!mp4->Start(error)) return Fail("clip", error);
    writer = std::move(mp4);
  } else if (r.kind == ClipKind::kApng) {
    writer = std::make_unique<ApngClip>(out, static_cast<int>(scale));
  } else {
    // The GIF's colour table holds the colours the frames show, in the
    // order below, and keys unchanged pixels with one past them: the
    // recording is played once to count them.
    std::array<uint64_t, 256> pixels{}, frames{};
    std::vector<uint8_t> before;
    size_t played = 0, kept = 0;
    if (!PlayFrames(
            game, recording, bare, kind, first, end,
            [&](std::span<const uint8_t> frame, const Palette&, size_t,
                std::string&) {
              for (uint8_t v : frame) ++pixels[v];
              // The frames the GIF keeps, as GifClip picks them.
              if (played++ != (kept * 7) / 5) return true;
              ++kept;
              std::array<bool, 256> changed{};
              for (size_t i = 0; i < frame.size(); ++i)
                if (before.size() != frame.size() || before[i] != frame[i])
                  changed[frame[i]] = true;
              for (size_t v = 0; v < 256; ++v) frames[v] += changed[v];
              before.assign(frame.begin(), frame.end());
              return true;
            },
            shown, error))
      return Fail("clip", error);
    // Colours in the changes of few frames go last, so that the other
    // frames need fewer bits a pixel; then the most shown first.
    std::array<uint64_t, 256> uses{};
    for (size_t v = 0; v < 256; ++v)
      uses[v] =
          (frames[v] << 40) | std::min<uint64_t>(pixels[v], (1ull << 40) - 1);
    writer = std::make_unique<GifClip>(out, static_cast<int>(scale), uses);
  }
  const bool progress = platform::os::StandardErrorIsTerminal();
  const bool played = PlayFrames(
      game, recording, bare, kind, first, end,
      [&](std::span<const uint8_t> frame, const Palette& palette, size_t k,
          std::string& why) {
        if (progress && k % kFramesPerSecond == 0)
          std::fprintf(stderr, "\r%s: %d s", PathText(out.filename()).c_str(),
                       static_cast<int>(k / kFramesPerSecond));
        return writer->Add(frame, palette, why);
      },
      shown, error);
  if (progress) std::fprintf(stderr, "\r\033[K");
  if (!played) return Fail("clip", error);
  if (shown == 0)
    return Fail("clip", "the recording has no frames in that time");
  if (!writer->Finish(error)) return Fail("clip", error);
  const ClipWriter::Length length = writer->FileLength(shown);
  std::printf("wrote %s: %d %s%s, %.2f s\n", PathText(out.filename()).c_str(),
              length.count, length.noun, length.count == 1 ? "" : "s",
              length.seconds);
  return kExitOk;
}

}  // namespace vokra::cli
