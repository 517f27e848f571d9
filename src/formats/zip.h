// Zip archives, the container of a mod package: reading one a modder sent
// without trusting any of it, and writing the same bytes for the same
// entries so that a rebuilt package is identical.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vokra {

// What reading may unpack: per entry, in all, and how many entries.
struct ZipLimits {
  size_t maxEntry = 16u << 20;
  size_t maxTotal = 64u << 20;
  size_t maxEntries = 65536;
};

enum class ZipFailure {
  kNone,
  kNotZip,         // no end-of-archive record
  kCutShort,       // an archive's first entry but no end record, as a
                   // download cut short leaves it
  kDamaged,        // anything inconsistent, cut short, or failing its CRC
  kUnsafeName,     // a name that would leave the package or that Windows
                   // can't hold
  kDuplicateName,  // two entries of one name, also when only case differs
  kEncrypted,
  kUnsupported,  // another compression method, zip64, several disks
  kTooLarge,     // over a limit, by declared sizes or count
};

struct ZipEntry {
  std::string name;
  std::vector<uint8_t> data;

  bool operator==(const ZipEntry&) const = default;
};

// reason is in plain words for a player, e.g. "the entry ../x.dat leaves
// the package"; entries is empty unless failure is kNone.
struct ZipRead {
  ZipFailure failure = ZipFailure::kNone;
  std::string reason;
  std::vector<ZipEntry> entries;

  bool ok() const { return failure == ZipFailure::kNone; }
};

// Which entries to unpack, by name; an empty one takes every entry.
using ZipEntryFilter = std::function<bool(std::string_view name)>;

// The file entries in the order of the archive's directory; folder entries
// (a name ending in "/" with no data) are left out. Every size is checked
// against the limits before anything is unpacked, and no entry is unpacked
// past its declared size, so a hostile archive never costs more memory
// than the limits. Entries that wanted turns down are checked as all are
// (name, place, sizes, and their bytes against their CRC, which takes
// unpacking a deflated one) but not listed, so that they cost no memory
// beyond the largest of them.
ZipRead ReadZip(std::span<const uint8_t> archive, const ZipLimits& limits = {},
                const ZipEntryFilter& wanted = {});

// Why name can't be a file entry's name, in the words ReadZip would refuse
// it with ("" when it can): relative, '/'-separated, no "." or ".." parts,
// UTF-8, and each part a name FileNameProblem accepts.
std::string ZipNameProblem(std::string_view name);

// Why name can't be the name of a file in a folder on every system the
// program runs on, in words that follow the name ("is a name Windows
// reserves for devices"); "" when it can. It must be UTF-8, 1 to 255 bytes,
// not "." or "..", without control characters, slashes or the characters
// Windows keeps (<>:"|?*), not end in a dot or a space (which Windows
// drops), and not be a device name, with an extension or without (CON,
// PRN, AUX, NUL, CONIN$, CONOUT$, COM0 to COM9, LPT0 to LPT9, and COM and
// LPT with a superscript 1, 2 or 3), in any letter case. Case is not
// otherwise its business: two names that differ only in case are one name
// on Windows, which the one who picks a name must see to.
std::string FileNameProblem(std::string_view name);

// Entries in the order given; each deflated when that is smaller, else
// stored. A fixed timestamp (1980-01-01 00:00) and no extra fields, so the
// same entries give the same bytes. Names are taken as they are (give ones
// ZipNameProblem accepts, each once). Throws std::length_error for what a
// zip without zip64 can't hold (a name over 65535 bytes, an entry or the
// archive at 4 GB, over 65535 entries), all far beyond the read limits.
// level is zlib's, 1 (fastest) to 9 (smallest); 0 stores every entry.
std::vector<uint8_t> WriteZip(std::span<const ZipEntry> entries, int level = 9);
// The same from names and bytes held elsewhere, which need no copy.
struct ZipEntryView {
  std::string_view name;
  std::span<const uint8_t> data;
};
std::vector<uint8_t> WriteZip(std::span<const ZipEntryView> entries,
                              int level = 9);

}  // namespace vokra
