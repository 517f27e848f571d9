// The rule that decides when a watched file is read: only once it changed
// and then kept its size and modification time for the settling time, on
// the tick count it is given, so that a file still being written is never
// taken.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/file_watch.h"

namespace vokra {
namespace {

using Names = std::vector<std::string>;

constexpr FileSignature kOld{100, 1};
constexpr FileSignature kHalf{50, 2};
constexpr FileSignature kWhole{120, 3};

// A watch that knows spr0001.bmp as kOld, as if it was there when watching
// began.
WatchedFiles Known() {
  WatchedFiles files;
  files.known["spr0001.bmp"] = kOld;
  return files;
}

TEST(FileWatch, AFileIsDueOnceItHasSettled) {
  // Each step: the tick of a poll, what the listing shows, whether a
  // question is open, and what is due then.
  struct Step {
    uint32_t now;
    std::vector<ListedFile> listing;
    bool ready;
    Names due;
  };
  struct Case {
    const char* what;
    std::vector<Step> steps;
  };
  const ListedFile oldOne{"spr0001.bmp", kOld};
  const ListedFile half{"spr0001.bmp", kHalf};
  const ListedFile whole{"spr0001.bmp", kWhole};
  const ListedFile created{"spr0002.png", kWhole};
  const Case cases[] = {
      {"unchanged files are never due",
       {{0, {oldOne}, true, {}}, {1000, {oldOne}, true, {}}}},
      {"a change is due once it has kept still for the settling time",
       {{100, {whole}, true, {}},
        {299, {whole}, true, {}},
        {300, {whole}, true, {"spr0001.bmp"}},
        {400, {whole}, true, {}}}},
      {"a file written in two halves is due once, whole",
       {{100, {half}, true, {}},
        {200, {whole}, true, {}},
        {300, {whole}, true, {}},
        {400, {whole}, true, {"spr0001.bmp"}},
        {500, {whole}, true, {}}}},
      {"a created file is new",
       {{100, {oldOne, created}, true, {}},
        {300, {oldOne, created}, true, {"spr0002.png"}}}},
      {"a file deleted and made again as it was is new",
       {{100, {}, true, {}},
        {200, {oldOne}, true, {}},
        {400, {oldOne}, true, {"spr0001.bmp"}}}},
      {"a change deleted before it settled is forgotten",
       {{100, {whole}, true, {}}, {200, {}, true, {}}, {1000, {}, true, {}}}},
      {"while a question is open the change waits, then is due",
       {{100, {whole}, false, {}},
        {300, {whole}, false, {}},
        {900, {whole}, false, {}},
        {1000, {whole}, true, {"spr0001.bmp"}}}},
      {"the tick count may wrap",
       {{0xFFFFFF00u, {whole}, true, {}},
        {0x00000007u, {whole}, true, {"spr0001.bmp"}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WatchedFiles files = Known();
    for (const Step& step : c.steps) {
      SCOPED_TRACE(step.now);
      EXPECT_EQ(DueFiles(files, step.listing, step.now, step.ready), step.due);
    }
  }
}

TEST(FileWatch, WhatIsDueIsKnownAfterwards) {
  WatchedFiles files = Known();
  DueFiles(files, {{"spr0001.bmp", kWhole}}, 0, true);
  EXPECT_EQ(DueFiles(files, {{"spr0001.bmp", kWhole}}, kWatchSettleMs, true),
            Names{"spr0001.bmp"});
  EXPECT_EQ(files.known.at("spr0001.bmp"), kWhole);
  EXPECT_TRUE(files.changed.empty());
  // Changed again: due again, once settled.
  DueFiles(files, {{"spr0001.bmp", kHalf}}, 1000, true);
  EXPECT_EQ(
      DueFiles(files, {{"spr0001.bmp", kHalf}}, 1000 + kWatchSettleMs, true),
      Names{"spr0001.bmp"});
}

}  // namespace
}  // namespace vokra
