#include "formats/zip.h"

#include <zlib.h>

#include <algorithm>
#include <new>
#include <optional>
#include <stdexcept>

#include "base/little_endian.h"
#include "base/shown_text.h"
#include "base/strings.h"

namespace vokra {
namespace {

constexpr uint32_t kLocalSignature = 0x04034b50;
constexpr uint32_t kCentralSignature = 0x02014b50;
constexpr uint32_t kEndSignature = 0x06054b50;
constexpr uint32_t kZip64LocatorSignature = 0x07064b50;
constexpr uint32_t kDescriptorSignature = 0x08074b50;
constexpr size_t kLocalSize = 30;
constexpr size_t kCentralSize = 46;
constexpr size_t kEndSize = 22;

constexpr uint16_t kFlagEncrypted = 1u << 0;
constexpr uint16_t kFlagDescriptor = 1u << 3;
constexpr uint16_t kFlagStrongEncryption = 1u << 6;
constexpr uint16_t kFlagUtf8 = 1u << 11;
constexpr uint16_t kFlagMaskedHeaders = 1u << 13;

constexpr uint16_t kStored = 0;
constexpr uint16_t kDeflated = 8;
constexpr uint16_t kAesEncrypted = 99;

// 1980-01-01 00:00 in MS-DOS form: the earliest date a zip can hold.
constexpr uint16_t kDosTime = 0;
constexpr uint16_t kDosDate = (1 << 5) | 1;
constexpr uint16_t kVersionNeeded = 20;
constexpr uint16_t kMadeByUnix = (3 << 8) | kVersionNeeded;
// A regular file, rw-r--r--, in the high half.
constexpr uint32_t kFileMode = 0100644u << 16;

uint32_t Crc32(std::span<const uint8_t> bytes) {
  uLong crc = crc32(0, nullptr, 0);
  // zlib takes at most a uInt at once.
  constexpr size_t kStep = 1u << 30;
  while (!bytes.empty()) {
    const size_t n = std::min(bytes.size(), kStep);
    crc = crc32(crc, bytes.data(), static_cast<uInt>(n));
    bytes = bytes.subspan(n);
  }
  return static_cast<uint32_t>(crc);
}

std::string_view AsText(std::span<const uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// A name fit to quote in a reason: control characters and bytes that are
// not UTF-8 escaped, and a very long one cut.
std::string Shown(std::string_view name) {
  constexpr size_t kLongest = 200;
  if (name.size() <= kLongest) return ShownText(name, false);
  return ShownText(name.substr(0, kLongest), false) + "...";
}

bool IsAscii(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) {
    return static_cast<unsigned char>(c) < 0x80;
  });
}

// The device names Windows keeps for itself in every folder, with any
// extension.
bool IsReservedOnWindows(std::string_view part) {
  std::string_view base = part.substr(0, std::min(part.find('.'), part.size()));
  // Windows also ignores trailing spaces before the extension.
  base = base.substr(0, base.find_last_not_of(' ') + 1);
  const std::string upper = AsciiUpper(std::string(base));
  static constexpr const char* kNames[] = {"CON", "PRN",    "AUX",
                                           "NUL", "CONIN$", "CONOUT$"};
  for (const char* n : kNames)
    if (upper == n) return true;
  if (!upper.starts_with("COM") && !upper.starts_with("LPT")) return false;
  const std::string_view number = std::string_view(upper).substr(3);
  // A digit, or a superscript one, two or three (U+00B9, U+00B2, U+00B3).
  return (number.size() == 1 && number[0] >= '0' && number[0] <= '9') ||
         number == "\xC2\xB9" || number == "\xC2\xB2" || number == "\xC2\xB3";
}

bool HasControl(std::string_view s) {
  return std::any_of(s.begin(), s.end(), [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return u < 0x20 || u == 0x7F;
  });
}

// Why a path (of a file, or of a folder without its last '/') is not one to
// take from a package; "" when it is fine.
std::string PathProblem(std::string_view name) {
  // Built only for a name that is refused.
  const auto shown = [&] { return Shown(name); };
  if (name.empty()) return "an entry has no name";
  for (char c : name) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F)
      return "the entry " + shown() + " has a control character in its name";
  }
  if (name[0] == '/' || name[0] == '\\')
    return "the entry " + shown() + " names a place outside the package";
  if (name.size() >= 2 && name[1] == ':')
    return "the entry " + shown() + " names a drive";
  if (name.find('\\') != std::string_view::npos)
    return "the entry " + shown() + " has a backslash in its name";
  if (!IsUtf8(name))
    return "the entry " + shown() + " has a name that is not proper UTF-8";
  for (size_t start = 0; start <= name.size();) {
    const size_t end = std::min(name.find('/', start), name.size());
    const std::string_view part = name.substr(start, end - start);
    if (part == "..") return "the entry " + shown() + " leaves the package";
    if (part.empty() || part == ".")
      return "the entry " + shown() + " has an empty part in its name";
    if (const std::string problem = FileNameProblem(part); !problem.empty())
      return "the entry " + shown() +
             (part.size() == name.size()
                  ? std::string()
                  : " has a part (" + Shown(part) + ") that") +
             " " + problem;
    start = end + 1;
  }
  return "";
}

// Case folded as Windows compares names. Only ASCII letters are folded, as
// a package's names are the editor's own.
std::string Folded(std::string_view name) {
  return AsciiLower(std::string(name));
}

std::string MethodName(uint16_t method) {
  switch (method) {
    case 1:
      return "method 1 (shrinking)";
    case 6:
      return "method 6 (imploding)";
    case 9:
      return "method 9 (Deflate64)";
    case 12:
      return "method 12 (bzip2)";
    case 14:
      return "method 14 (LZMA)";
    case 93:
      return "method 93 (Zstandard)";
    case 95:
      return "method 95 (xz)";
    case 98:
      return "method 98 (PPMd)";
    default:
      return "method " + std::to_string(method);
  }
}

std::string Bytes(uint64_t n) {
  if (n >= (1u << 20) && n % (1u << 20) == 0)
    return std::to_string(n >> 20) + " MB";
  return std::to_string(n) + " bytes";
}

// One file's entry of the central directory, with where its data is.
struct Central {
  std::string name;
  uint16_t flags = 0, method = 0;
  uint32_t crc = 0;
  uint64_t packed = 0, size = 0;
  uint64_t local = 0;
  // From the local header: where the data starts and where the entry
  // (descriptor included) ends.
  uint64_t dataStart = 0, end = 0;
};

// The sizes of a zip64 extra field, in place of those that are 0xFFFFFFFF
// (the size first, then the compressed size, each only when replaced).
bool Zip64Sizes(std::span<const uint8_t> extra, uint64_t& size,
                uint64_t& packed) {
  constexpr uint16_t kZip64Field = 1;
  for (size_t at = 0; extra.size() - at >= 4;) {
    const uint16_t tag = GetLe16(extra, at);
    const size_t length = GetLe16(extra, at + 2);
    if (extra.size() - at - 4 < length) return false;
    const auto field = extra.subspan(at + 4, length);
    at += 4 + length;
    if (tag != kZip64Field) continue;
    size_t next = 0;
    for (uint64_t* value : {&size, &packed}) {
      if (*value != 0xFFFFFFFF) continue;
      if (field.size() - next < 8) return false;
      *value = uint64_t{GetLe32(field, next)} |
               uint64_t{GetLe32(field, next + 4)} << 32;
      next += 8;
    }
    return true;
  }
  return false;
}

ZipRead Refuse(ZipFailure failure, std::string reason) {
  ZipRead r;
  r.failure = failure;
  r.reason = std::move(reason);
  return r;
}

// zlib's raw inflater, ended however reading ends.
struct Inflater {
  z_stream z{};
  Inflater() {
    if (inflateInit2(&z, -15) != Z_OK) throw std::bad_alloc();
  }
  ~Inflater() { inflateEnd(&z); }
  Inflater(const Inflater&) = delete;
  Inflater& operator=(const Inflater&) = delete;
};

enum class Unpacked { kOk, kCut, kShort, kLong, kBroken };

// Inflates packed into exactly out.size() bytes: the stream must end there,
// having used all of packed. Once out is full, inflating goes on into a
// single spare byte, so that an entry longer than it declares is caught at
// its first byte too many. Both sizes came from 32-bit fields.
// One inflater serves every entry of an archive: starting each anew costs
// more than unpacking a small one.
Unpacked Inflate(Inflater& inf, std::span<const uint8_t> packed,
                 std::span<uint8_t> out) {
  z_stream& z = inf.z;
  if (inflateReset(&z) != Z_OK) return Unpacked::kBroken;
  z.next_in = const_cast<Bytef*>(packed.data());
  z.avail_in = static_cast<uInt>(packed.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  uint8_t spare = 0;
  bool probing = false;
  for (;;) {
    if (z.avail_out == 0) {
      if (probing) return Unpacked::kLong;
      probing = true;
      z.next_out = &spare;
      z.avail_out = 1;
    }
    const int ret = inflate(&z, Z_NO_FLUSH);
    if (ret == Z_STREAM_END) break;
    // No progress with room left: the input ran out before the end.
    if (ret == Z_BUF_ERROR && z.avail_out != 0) return Unpacked::kCut;
    if (ret != Z_OK && ret != Z_BUF_ERROR) return Unpacked::kBroken;
  }
  if (probing && z.avail_out == 0) return Unpacked::kLong;
  if (!probing && z.avail_out != 0) return Unpacked::kShort;
  // Bytes after the stream's end within the entry.
  if (z.avail_in != 0) return Unpacked::kBroken;
  return Unpacked::kOk;
}

class Reader {
 public:
  Reader(std::span<const uint8_t> archive, const ZipLimits& limits,
         const ZipEntryFilter& wanted)
      : a_(archive), limits_(limits), wanted_(wanted) {}

  ZipRead Read() {
    size_t endAt = 0;
    if (!FindEnd(endAt)) {
      // An archive's first entry but no end: the end is what a download
      // cut short loses.
      if (a_.size() >= 4 && GetLe32(a_, 0) == kLocalSignature)
        return Refuse(ZipFailure::kCutShort,
                      "the archive is cut short (it has no end record)");
      return Refuse(ZipFailure::kNotZip, "the file is not a zip archive");
    }
    const uint16_t disk = GetLe16(a_, endAt + 4);
    const uint16_t cdDisk = GetLe16(a_, endAt + 6);
    const uint16_t onDisk = GetLe16(a_, endAt + 8);
    const uint16_t count = GetLe16(a_, endAt + 10);
    const uint32_t cdSize = GetLe32(a_, endAt + 12);
    const uint32_t cdOffset = GetLe32(a_, endAt + 16);
    // A zip64 record is only needed when these are at their maximum; an
    // archive that has one anyway is read by these.
    if (count == 0xFFFF || cdSize == 0xFFFFFFFF || cdOffset == 0xFFFFFFFF)
      return Refuse(ZipFailure::kUnsupported,
                    "the archive uses the extension for huge archives "
                    "(zip64), which a package never needs");
    if (disk != 0 || cdDisk != 0 || onDisk != count)
      return Refuse(ZipFailure::kUnsupported,
                    "the archive is split over several parts");
    if (count > limits_.maxEntries)
      return Refuse(ZipFailure::kTooLarge,
                    "the archive has " + std::to_string(count) +
                        " entries, over the limit of " +
                        std::to_string(limits_.maxEntries));
    if (uint64_t{cdOffset} + cdSize > endAt)
      return Refuse(ZipFailure::kDamaged,
                    "the archive's directory lies outside the file");
    cdEnd_ = cdOffset;

    std::vector<Central> files;
    uint64_t total = 0;
    size_t at = cdOffset;
    const size_t dirEnd = size_t{cdOffset} + cdSize;
    std::vector<std::pair<std::string, std::string>> seen;  // folded, name
    for (unsigned i = 0; i < count; ++i) {
      Central c;
      bool folder = false;
      if (ZipRead r = ParseCentral(at, dirEnd, i, c, folder); !r.ok()) return r;
      if (folder) continue;
      if (c.size > limits_.maxEntry)
        return Refuse(ZipFailure::kTooLarge,
                      "the entry " + Shown(c.name) + " would unpack to " +
                          Bytes(c.size) + ", over the limit of " +
                          Bytes(limits_.maxEntry) + " for one entry");
      total += c.size;
      if (total > limits_.maxTotal)
        return Refuse(ZipFailure::kTooLarge,
                      "the package would unpack to more than " +
                          Bytes(limits_.maxTotal) + " in all");
      seen.emplace_back(Folded(c.name), c.name);
      files.push_back(std::move(c));
    }
    if (at != dirEnd)
      return Refuse(ZipFailure::kDamaged,
                    "the archive's directory is not the size it declares");
    if (ZipRead r = Duplicates(seen); !r.ok()) return r;
    for (Central& c : files)
      if (ZipRead r = ParseLocal(c); !r.ok()) return r;
    if (ZipRead r = Overlaps(files); !r.ok()) return r;

    ZipRead out;
    out.entries.reserve(files.size());
    // Where an entry not wanted is unpacked to be checked, each over the
    // last.
    std::vector<uint8_t> unwanted;
    for (const Central& c : files) {
      if (wanted_ && !wanted_(c.name)) {
        if (ZipRead r = Check(c, unwanted); !r.ok()) return r;
        continue;
      }
      ZipEntry e;
      if (ZipRead r = Unpack(c, e.data); !r.ok()) return r;
      e.name = c.name;
      out.entries.push_back(std::move(e));
    }
    return out;
  }

 private:
  // The end record is one whose comment reaches exactly to the end of the
  // file. A comment may itself hold the record's signature, so the last
  // such record right after its directory (or after a zip64 locator) is
  // taken first, else the last one at all, whose faults then tell.
  bool FindEnd(size_t& endAt) const {
    if (a_.size() < kEndSize) return false;
    const size_t lowest =
        a_.size() > kEndSize + 0xFFFF ? a_.size() - kEndSize - 0xFFFF : 0;
    bool found = false;
    for (size_t at = a_.size() - kEndSize + 1; at-- > lowest;) {
      if (GetLe32(a_, at) != kEndSignature ||
          at + kEndSize + GetLe16(a_, at + 20) != a_.size())
        continue;
      if (!found) endAt = at;
      found = true;
      const uint64_t dirEnd =
          uint64_t{GetLe32(a_, at + 16)} + GetLe32(a_, at + 12);
      if (dirEnd == at ||
          (at >= 20 && GetLe32(a_, at - 20) == kZip64LocatorSignature)) {
        endAt = at;
        return true;
      }
    }
    return found;
  }

  ZipRead ParseCentral(size_t& at, size_t dirEnd, unsigned index, Central& c,
                       bool& folder) const {
    const auto which = [&] {
      return "entry " + std::to_string(index + 1) + " of the directory";
    };
    if (dirEnd - at < kCentralSize || GetLe32(a_, at) != kCentralSignature)
      return Refuse(ZipFailure::kDamaged,
                    "the archive's directory is damaged at its " + which());
    c.flags = GetLe16(a_, at + 8);
    c.method = GetLe16(a_, at + 10);
    c.crc = GetLe32(a_, at + 16);
    c.packed = GetLe32(a_, at + 20);
    c.size = GetLe32(a_, at + 24);
    const size_t nameLength = GetLe16(a_, at + 28);
    const size_t extraLength = GetLe16(a_, at + 30);
    const size_t commentLength = GetLe16(a_, at + 32);
    const uint16_t startDisk = GetLe16(a_, at + 34);
    c.local = GetLe32(a_, at + 42);
    const size_t length =
        kCentralSize + nameLength + extraLength + commentLength;
    if (dirEnd - at < length)
      return Refuse(ZipFailure::kDamaged,
                    "the archive's directory is damaged at its " + which());
    c.name = std::string(AsText(a_.subspan(at + kCentralSize, nameLength)));
    at += length;
    const auto shown = [&] { return Shown(c.name); };

    if ((c.flags &
         (kFlagEncrypted | kFlagStrongEncryption | kFlagMaskedHeaders)) != 0 ||
        c.method == kAesEncrypted)
      return Refuse(ZipFailure::kEncrypted,
                    "the entry " + shown() + " is encrypted");
    if (c.method != kStored && c.method != kDeflated)
      return Refuse(ZipFailure::kUnsupported,
                    "the entry " + shown() + " is compressed with " +
                        MethodName(c.method) +
                        "; only stored and deflated entries can be read");
    if (c.packed == 0xFFFFFFFF || c.size == 0xFFFFFFFF ||
        c.local == 0xFFFFFFFF || startDisk == 0xFFFF)
      return Refuse(ZipFailure::kUnsupported,
                    "the entry " + shown() +
                        " uses the extension for huge archives (zip64), "
                        "which a package never needs");
    if (startDisk != 0)
      return Refuse(ZipFailure::kUnsupported,
                    "the archive is split over several parts");
    // Names in UTF-8 without the flag saying so are common (Info-ZIP's zip
    // writes them); a code page's bytes are almost never UTF-8 by chance.
    if ((c.flags & kFlagUtf8) == 0 && !IsUtf8(c.name))
      return Refuse(
          ZipFailure::kUnsafeName,
          "the entry " + shown() + " has a name in a code page, not in UTF-8");
    folder = !c.name.empty() && c.name.back() == '/';
    const std::string problem = PathProblem(
        folder ? std::string_view(c.name).substr(0, c.name.size() - 1)
               : std::string_view(c.name));
    if (!problem.empty()) return Refuse(ZipFailure::kUnsafeName, problem);
    if (folder && c.size != 0)
      return Refuse(ZipFailure::kDamaged,
                    "the folder entry " + shown() + " holds data");
    return {};
  }

  static ZipRead Duplicates(
      std::vector<std::pair<std::string, std::string>>& seen) {
    std::stable_sort(
        seen.begin(), seen.end(),
        [](const auto& x, const auto& y) { return x.first < y.first; });
    for (size_t i = 1; i < seen.size(); ++i) {
      if (seen[i].first != seen[i - 1].first) continue;
      if (seen[i].second == seen[i - 1].second)
        return Refuse(
            ZipFailure::kDuplicateName,
            "the entry " + Shown(seen[i].second) + " is in the package twice");
      return Refuse(ZipFailure::kDuplicateName,
                    "the entries " + Shown(seen[i - 1].second) + " and " +
                        Shown(seen[i].second) +
                        " differ only in case, which Windows ignores");
    }
    return {};
  }

  // The local header agrees with the directory, and the data (and its
  // descriptor) lie before the directory.
  ZipRead ParseLocal(Central& c) const {
    const auto shown = [&] { return Shown(c.name); };
    const auto damaged = [&](const char* what) {
      return Refuse(ZipFailure::kDamaged, "the entry " + shown() + " " + what);
    };
    if (c.local > cdEnd_ || cdEnd_ - c.local < kLocalSize ||
        GetLe32(a_, c.local) != kLocalSignature)
      return damaged("is not where the directory says");
    const size_t at = static_cast<size_t>(c.local);
    const uint16_t flags = GetLe16(a_, at + 6);
    const uint16_t method = GetLe16(a_, at + 8);
    const uint32_t crc = GetLe32(a_, at + 14);
    const uint32_t packed = GetLe32(a_, at + 18);
    const uint32_t size = GetLe32(a_, at + 22);
    const size_t nameLength = GetLe16(a_, at + 26);
    const size_t extraLength = GetLe16(a_, at + 28);
    constexpr uint16_t kCompared =
        kFlagEncrypted | kFlagDescriptor | kFlagStrongEncryption | kFlagUtf8;
    if (method != c.method || (flags & kCompared) != (c.flags & kCompared))
      return damaged("has a local header that disagrees with the directory");
    const bool descriptor = (c.flags & kFlagDescriptor) != 0;
    const uint64_t nameAt = at + kLocalSize;
    if (cdEnd_ - nameAt < nameLength + extraLength)
      return damaged("is cut short");
    // A writer that did not know the sizes yet (writing from a pipe) may
    // give them in a zip64 field; with a descriptor, each of the three may
    // be left 0.
    uint64_t localPacked = packed, localSize = size;
    if (packed == 0xFFFFFFFF || size == 0xFFFFFFFF)
      if (!Zip64Sizes(a_.subspan(nameAt + nameLength, extraLength), localSize,
                      localPacked))
        return damaged("has a local header that disagrees with the directory");
    const auto agrees = [&](uint64_t local, uint64_t central) {
      return local == central || (descriptor && local == 0);
    };
    if (!agrees(crc, c.crc) || !agrees(localPacked, c.packed) ||
        !agrees(localSize, c.size))
      return damaged("has a local header that disagrees with the directory");
    if (AsText(a_.subspan(nameAt, nameLength)) != c.name)
      return damaged("has a different name in its local header");
    c.dataStart = nameAt + nameLength + extraLength;
    if (cdEnd_ - c.dataStart < c.packed) return damaged("is cut short");
    c.end = c.dataStart + c.packed;
    if (descriptor) {
      // The descriptor's signature is optional.
      size_t d = static_cast<size_t>(c.end);
      if (cdEnd_ - d >= 4 && GetLe32(a_, d) == kDescriptorSignature) d += 4;
      if (cdEnd_ - d < 12) return damaged("is cut short");
      if (GetLe32(a_, d) != c.crc || GetLe32(a_, d + 4) != c.packed ||
          GetLe32(a_, d + 8) != c.size)
        return damaged(
            "has a data descriptor that disagrees with the "
            "directory");
      c.end = d + 12;
    }
    if (c.method == kStored && c.packed != c.size)
      return damaged("is stored but declares two different sizes");
    return {};
  }

  // No two entries may share bytes: two directory entries pointing at one
  // compressed stream would unpack it twice, the way some bombs multiply.
  static ZipRead Overlaps(const std::vector<Central>& files) {
    std::vector<const Central*> byPlace;
    for (const Central& c : files) byPlace.push_back(&c);
    std::sort(
        byPlace.begin(), byPlace.end(),
        [](const Central* x, const Central* y) { return x->local < y->local; });
    for (size_t i = 1; i < byPlace.size(); ++i)
      if (byPlace[i]->local < byPlace[i - 1]->end)
        return Refuse(ZipFailure::kDamaged,
                      "the entries " + Shown(byPlace[i - 1]->name) + " and " +
                          Shown(byPlace[i]->name) + " overlap in the archive");
    return {};
  }

  // An entry's bytes against its CRC, with nothing kept: a stored one's
  // where they lie, a deflated one's unpacked into scratch.
  ZipRead Check(const Central& c, std::vector<uint8_t>& scratch) const {
    if (c.method != kStored) return Unpack(c, scratch);
    const auto stored = a_.subspan(static_cast<size_t>(c.dataStart),
                                   static_cast<size_t>(c.packed));
    if (Crc32(stored) != c.crc)
      return Refuse(ZipFailure::kDamaged, "the entry " + Shown(c.name) +
                                              " is damaged (its CRC is wrong)");
    return {};
  }

  ZipRead Unpack(const Central& c, std::vector<uint8_t>& data) const {
    const auto shown = [&] { return Shown(c.name); };
    const auto packed = a_.subspan(static_cast<size_t>(c.dataStart),
                                   static_cast<size_t>(c.packed));
    if (c.method == kStored) {
      data.assign(packed.begin(), packed.end());
    } else {
      data.resize(static_cast<size_t>(c.size));
      switch (Inflate(inflater_, packed, data)) {
        case Unpacked::kOk:
          break;
        case Unpacked::kLong:
          return Refuse(ZipFailure::kDamaged,
                        "the entry " + shown() + " unpacks to more than the " +
                            Bytes(c.size) + " it declares");
        case Unpacked::kCut:
          return Refuse(ZipFailure::kDamaged,
                        "the entry " + shown() + " is cut short");
        case Unpacked::kShort:
          return Refuse(ZipFailure::kDamaged,
                        "the entry " + shown() + " unpacks to less than the " +
                            Bytes(c.size) + " it declares");
        case Unpacked::kBroken:
          return Refuse(ZipFailure::kDamaged,
                        "the entry " + shown() + " is damaged");
      }
    }
    if (Crc32(data) != c.crc)
      return Refuse(ZipFailure::kDamaged,
                    "the entry " + shown() + " is damaged (its CRC is wrong)");
    return {};
  }

  std::span<const uint8_t> a_;
  const ZipLimits& limits_;
  const ZipEntryFilter& wanted_;
  // Scratch state for unpacking, whichever entry is being read.
  mutable Inflater inflater_;
  // Where the local entries must end: the directory's start.
  size_t cdEnd_ = 0;
};

// zlib's raw deflater, ended however writing ends.
struct Deflater {
  z_stream z{};
  Deflater(int level, int windowBits, int memLevel) {
    if (deflateInit2(&z, level, Z_DEFLATED, -windowBits, memLevel,
                     Z_DEFAULT_STRATEGY) != Z_OK)
      throw std::bad_alloc();
  }
  ~Deflater() { deflateEnd(&z); }
  Deflater(const Deflater&) = delete;
  Deflater& operator=(const Deflater&) = delete;
};

// data deflated, or empty when that is not smaller than data.
std::vector<uint8_t> Deflate(Deflater& d, std::span<const uint8_t> data) {
  z_stream& z = d.z;
  deflateReset(&z);
  std::vector<uint8_t> out(deflateBound(&z, static_cast<uLong>(data.size())));
  z.next_in = const_cast<Bytef*>(data.data());
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  if (deflate(&z, Z_FINISH) != Z_STREAM_END) throw std::bad_alloc();
  out.resize(out.size() - z.avail_out);
  if (out.size() >= data.size()) out.clear();
  return out;
}

void AppendBytes(std::vector<uint8_t>& out, std::string_view s) {
  out.insert(out.end(), s.begin(), s.end());
}

}  // namespace

std::string FileNameProblem(std::string_view name) {
  if (name.empty()) return "is empty";
  if (name == "." || name == "..") return "is a folder's own or its parent's";
  if (name.size() > 255) return "is longer than 255 bytes";
  if (HasControl(name)) return "has a control character in its name";
  if (!IsUtf8(name)) return "has a name that is not proper UTF-8";
  for (char c : name)
    if (std::string_view("<>:\"/\\|?*").find(c) != std::string_view::npos)
      return std::string("has a character (") + c +
             ") Windows file names can't hold";
  if (name.back() == '.' || name.back() == ' ')
    return "ends in a dot or space, which Windows drops";
  if (IsReservedOnWindows(name))
    return "uses a name Windows reserves for devices";
  return "";
}

std::string ZipNameProblem(std::string_view name) {
  if (!name.empty() && name.back() == '/')
    return "the entry " + Shown(name) + " is a folder, not a file";
  return PathProblem(name);
}

ZipRead ReadZip(std::span<const uint8_t> archive, const ZipLimits& limits,
                const ZipEntryFilter& wanted) {
  return Reader(archive, limits, wanted).Read();
}

std::vector<uint8_t> WriteZip(std::span<const ZipEntry> entries, int level) {
  std::vector<ZipEntryView> views;
  views.reserve(entries.size());
  for (const ZipEntry& e : entries) views.push_back({e.name, e.data});
  return WriteZip(views, level);
}

std::vector<uint8_t> WriteZip(std::span<const ZipEntryView> entries,
                              int level) {
  if (entries.size() > 0xFFFF)
    throw std::length_error("a zip holds at most 65535 entries");
  // A mod is hundreds of entries of a few hundred bytes: a deflater with a
  // small window and hash for those, as each reset clears its whole table,
  // which for the full-sized one costs more than the compressing. Each is
  // made when first used: a stored archive needs neither.
  std::optional<Deflater> deflater, small;
  const auto deflate = [&](std::span<const uint8_t> data) {
    const bool few = data.size() <= 1024;
    std::optional<Deflater>& d = few ? small : deflater;
    if (!d) d.emplace(std::min(level, 9), few ? 10 : 15, few ? 2 : 8);
    return Deflate(*d, data);
  };
  std::vector<uint8_t> out, directory;
  size_t total = kEndSize;
  for (const ZipEntryView& e : entries)
    total += kLocalSize + kCentralSize + 2 * e.name.size() + e.data.size();
  out.reserve(total);
  const auto fits = [](uint64_t n) { return n < 0xFFFFFFFFu; };
  for (const ZipEntryView& e : entries) {
    if (e.name.size() > 0xFFFF)
      throw std::length_error("a zip entry's name is at most 65535 bytes");
    if (!fits(e.data.size()))
      throw std::length_error("a zip entry is under 4 GB");
    const std::vector<uint8_t> deflated =
        level <= 0 ? std::vector<uint8_t>() : deflate(e.data);
    const bool stored = deflated.empty();
    const std::span<const uint8_t> body =
        stored ? std::span<const uint8_t>(e.data) : deflated;
    const uint16_t flags = IsAscii(e.name) ? 0 : kFlagUtf8;
    const uint16_t method = stored ? kStored : kDeflated;
    const uint32_t crc = Crc32(e.data);
    const uint64_t offset = out.size();
    if (!fits(offset)) throw std::length_error("a zip is under 4 GB");

    AppendLe32(out, kLocalSignature);
    AppendLe16(out, kVersionNeeded);
    AppendLe16(out, flags);
    AppendLe16(out, method);
    AppendLe16(out, kDosTime);
    AppendLe16(out, kDosDate);
    AppendLe32(out, crc);
    AppendLe32(out, static_cast<uint32_t>(body.size()));
    AppendLe32(out, static_cast<uint32_t>(e.data.size()));
    AppendLe16(out, static_cast<uint16_t>(e.name.size()));
    AppendLe16(out, 0);
    AppendBytes(out, e.name);
    out.insert(out.end(), body.begin(), body.end());

    AppendLe32(directory, kCentralSignature);
    // Made by zip 2.0 on Unix, so that the attributes are a plain file's
    // mode: unzip reads names of a DOS archive in a code page, UTF-8 flag
    // or not.
    AppendLe16(directory, kMadeByUnix);
    AppendLe16(directory, kVersionNeeded);
    AppendLe16(directory, flags);
    AppendLe16(directory, method);
    AppendLe16(directory, kDosTime);
    AppendLe16(directory, kDosDate);
    AppendLe32(directory, crc);
    AppendLe32(directory, static_cast<uint32_t>(body.size()));
    AppendLe32(directory, static_cast<uint32_t>(e.data.size()));
    AppendLe16(directory, static_cast<uint16_t>(e.name.size()));
    AppendLe16(directory, 0);          // extra
    AppendLe16(directory, 0);          // comment
    AppendLe16(directory, 0);          // disk
    AppendLe16(directory, 0);          // internal attributes
    AppendLe32(directory, kFileMode);  // external attributes
    AppendLe32(directory, static_cast<uint32_t>(offset));
    AppendBytes(directory, e.name);
  }
  const uint64_t cdOffset = out.size();
  if (!fits(cdOffset + directory.size()))
    throw std::length_error("a zip is under 4 GB");
  out.insert(out.end(), directory.begin(), directory.end());
  AppendLe32(out, kEndSignature);
  AppendLe16(out, 0);
  AppendLe16(out, 0);
  AppendLe16(out, static_cast<uint16_t>(entries.size()));
  AppendLe16(out, static_cast<uint16_t>(entries.size()));
  AppendLe32(out, static_cast<uint32_t>(directory.size()));
  AppendLe32(out, static_cast<uint32_t>(cdOffset));
  AppendLe16(out, 0);
  return out;
}

}  // namespace vokra
