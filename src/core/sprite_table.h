// The sprite table: the sprite index and the seven sprite data files,
// loaded into one table of 1334 sprites at start-up and written back on a
// confirmed exit. SPRITE MODE edits it; the font, the playback and the
// team switch read it.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "base/files.h"
#include "core/commit_files.h"
#include "formats/sprite_format.h"

namespace vokra {

struct SpriteFileEntry {
  std::string name;
  GameFile handle;
  uint32_t count = 0;
  uint32_t first = 0;
  uint32_t size = 0;      // the length the file will have when written
  uint32_t capacity = 0;  // length of the image held in memory
  std::vector<uint8_t> image;
  bool modified = false;
};

struct SpriteState {
  std::vector<SpriteRecord> table = std::vector<SpriteRecord>(kSpriteCount);
  std::array<SpriteFileEntry, kSpriteFileCount> files;
  GameFile indexFile;
  std::vector<uint8_t> index;
};

SpriteState& Sprites();
void ResetSpriteState();

// Whether the sprite files are opened for reading only, by a program that
// only reads the game (so that it works on a game it may not write), or
// for writing as well, as the editor holds them. It stays as set.
void HoldSpriteFilesReadOnly(bool readOnly);
// The flags a sprite data file is opened with, as that says.
uint32_t SpriteDataFileFlags();

// Marks the data file of sprite n changed, and the program unsaved.
void MarkSpriteChanged(int n);
// Whether any entry is marked modified (the sprite-modified state).
bool SpriteFilesModified();

// SPRITE MODE's init: true when everything loaded, else false after one
// reason was given to ReportInitError.
bool LoadSpriteFiles();
// Builds the records of one entry from its image (pixels left planar). fresh
// gives every sprite a new buffer. False when the image holds fewer bytes
// than its sprites need; no record is changed then.
bool ParseSpriteFile(int entry, bool fresh);
// Rebuilds the image of a modified entry from its (planar) records.
uint32_t BuildSpriteFileImage(int entry, uint32_t base);
// Rebuilds the images of the modified data files and the index, and lists
// what a save writes (empty when no sprite changed). The data stays valid
// until the sprites change again.
std::vector<PendingWrite> SpriteFilesToSave();
// CommitFiles with the data files and the index, which the program holds
// open, let go of while their replacements are renamed over them; they are
// held again when the commit failed.
bool CommitWithSpriteFilesClosed(std::span<const PendingWrite> writes,
                                 std::string& failedName,
                                 std::string* reason = nullptr);
// A copy of sprites first .. first + count - 1 as drawing sees them (their
// sizes and pixels), and whether the table still holds the same; for what
// keeps pictures drawn with sprites.
void SnapshotSprites(size_t first, size_t count, std::vector<uint8_t>& out);
bool SameSprites(size_t first, size_t count,
                 const std::vector<uint8_t>& snapshot);
// Writes every modified data file and SPRITE.DAT. 1 = nothing needed saving
// or everything was written; 0 = a write failed and nothing was replaced.
bool SaveSpriteFiles();

}  // namespace vokra
