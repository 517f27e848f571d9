// Zip archives: what the writer makes comes back as written, the same
// entries give the same bytes, and hostile or damaged archives built here
// byte by byte are refused with the kind of fault they carry, before any
// of their claimed size is unpacked.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/little_endian.h"
#include "formats/zip.h"

namespace vokra {
namespace {

using Bytes = std::vector<uint8_t>;

// Copies the characters as they are, with no terminating zero, so UTF-8 and binary escapes in a
// literal reach the archive unchanged.
Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// The CRC-32 that zip headers carry, taken over the unpacked data. Zlib starts it from 0, and
// empty data also gives 0, even where data() is null.
uint32_t Crc(const Bytes& b) {
  return static_cast<uint32_t>(crc32(0, b.data(), static_cast<uInt>(b.size())));
}

// Zip method 8 holds a bare deflate stream, which the negative window bits (-15) ask for; a
// positive value would add a zlib header and checksum that do not belong in an archive.
Bytes RawDeflate(const Bytes& data) {
  z_stream z{};
  deflateInit2(&z, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
  // With room for deflateBound bytes, a single deflate call with Z_FINISH can end the stream, so
  // no output loop is needed.
  Bytes out(deflateBound(&z, static_cast<uLong>(data.size())));
  // Zlib's input pointer is not const by default, but deflate only reads through it.
  z.next_in = const_cast<Bytef*>(data.data());
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  // avail_out now counts the unused tail, so subtracting it leaves just the stream. Tests rely on
  // this exact length when they cut the body or add to it.
  out.resize(out.size() - z.avail_out);
  deflateEnd(&z);
  return out;
}

// Bytes that deflate cannot shrink.
Bytes Noise(size_t n, uint32_t seed) {
  // A linear congruential generator fills the buffer: the same n and seed give the same bytes on
  // every run, so expected data can be made again instead of kept. A length of 0 gives an empty
  // vector.
  Bytes b(n);
  for (uint8_t& x : b) {
    seed = seed * 1664525u + 1013904223u;
    // The top byte is used because the low bits of such a generator repeat after a short period,
    // which deflate could exploit.
    x = static_cast<uint8_t>(seed >> 24);
  }
  return b;
}

// An archive put together field by field, so that any field can lie.
struct RawZip {
  // The header fields are written as they stand and never worked out again from body or name, so a
  // test that changes body must also change packed if the archive is to stay well framed. Stored
  // and Deflated fill the members by position, so their order matters.
  struct Entry {
    std::string name;
    Bytes body;  // as stored in the archive
    uint16_t method = 0, flags = 0;
    uint32_t crc = 0, packed = 0, size = 0;
  };
  // Local headers with their data collect in bytes, central entries in directory. Keeping them
  // apart lets a test write one without the other, or point several central entries at one local
  // header; Finish joins them.
  Bytes bytes, directory;
  // Counts calls to Central, not to Local, and goes into both entry counts of the end record.
  uint16_t count = 0;

  // An honest entry with method 0: the body is the data itself, so packed and size are equal.
  // Tests start from this and then spoil one field.
  static Entry Stored(const std::string& name, const Bytes& data) {
    return {name,
            data,
            0,
            0,
            Crc(data),
            static_cast<uint32_t>(data.size()),
            static_cast<uint32_t>(data.size())};
  }
  // An honest entry with method 8. The CRC and size describe the data before packing, while packed
  // is the length of the deflate stream.
  static Entry Deflated(const std::string& name, const Bytes& data) {
    const Bytes body = RawDeflate(data);
    return {name,
            body,
            8,
            0,
            Crc(data),
            static_cast<uint32_t>(body.size()),
            static_cast<uint32_t>(data.size())};
  }

  // The 24 bytes that local and central headers have in common, from the flags to the extra field
  // length. They begin 6 bytes into a local header and 8 into a central one, which is why Patched
  // is given pairs of offsets such as 14 and 16 for the CRC.
  static void Header(Bytes& out, const Entry& e) {
    AppendLe16(out, e.flags);
    AppendLe16(out, e.method);
    AppendLe32(out, 0);  // time and date
    AppendLe32(out, e.crc);
    AppendLe32(out, e.packed);
    AppendLe32(out, e.size);
    AppendLe16(out, static_cast<uint16_t>(e.name.size()));
    // The extra field length: this builder writes no extra fields.
    AppendLe16(out, 0);
  }
  // The local header and body; returns where it starts.
  uint32_t Local(const Entry& e, const Bytes& after = {}) {
    const auto at = static_cast<uint32_t>(bytes.size());
    AppendLe32(bytes, 0x04034b50);
    // The version needed to unpack, 2.0, the one that goes with deflate and folders. With the
    // signature and Header it makes a local header of 30 bytes, followed by the name.
    AppendLe16(bytes, 20);
    Header(bytes, e);
    bytes.insert(bytes.end(), e.name.begin(), e.name.end());
    bytes.insert(bytes.end(), e.body.begin(), e.body.end());
    bytes.insert(bytes.end(), after.begin(), after.end());
    return at;
  }
  // Adds a directory entry of 46 bytes plus the name. The offset at is taken on trust, so it may
  // point into another entry's data or at a header already in use.
  void Central(const Entry& e, uint32_t at) {
    AppendLe32(directory, 0x02014b50);
    // Two versions stand here, made by and needed; a local header has only the second, hence the
    // shift of 2 bytes between the shared fields.
    AppendLe16(directory, 20);
    AppendLe16(directory, 20);
    Header(directory, e);
    // Comment length, disk number and internal attributes, followed by the 32-bit external
    // attributes, all zero.
    for (int i = 0; i < 3; ++i) AppendLe16(directory, 0);
    AppendLe32(directory, 0);
    // This lands at offset 42 of the central entry, where FirstCentral's callers read it to find
    // the local header.
    AppendLe32(directory, at);
    directory.insert(directory.end(), e.name.begin(), e.name.end());
    ++count;
  }
  // The usual way to add an entry whose two headers agree. It returns the archive itself so that
  // calls can be chained.
  RawZip& Add(const Entry& e) {
    Central(e, Local(e));
    return *this;
  }
  // Puts the parts together as local data, directory, end record and comment. It works on a copy,
  // so the builder keeps its contents.
  Bytes Finish(const std::string& comment = "") const {
    Bytes out = bytes;
    out.insert(out.end(), directory.begin(), directory.end());
    AppendLe32(out, 0x06054b50);
    // Both disk numbers, 16 bits each, are zero: the archive is in one part.
    AppendLe32(out, 0);
    AppendLe16(out, count);
    AppendLe16(out, count);
    AppendLe32(out, static_cast<uint32_t>(directory.size()));
    // The directory starts where the local data ends, so the size of bytes is its offset.
    AppendLe32(out, static_cast<uint32_t>(bytes.size()));
    AppendLe16(out, static_cast<uint16_t>(comment.size()));
    out.insert(out.end(), comment.begin(), comment.end());
    return out;
  }
};

Bytes One(const RawZip::Entry& e) { return RawZip().Add(e).Finish(); }

// Where the first central entry and the end record of an archive are.
size_t FirstCentral(const Bytes& zip) {
  // The end record is 22 bytes long without a comment and holds the directory's offset at byte 16.
  // This therefore works only for an archive with no comment; with one, it would read from the
  // wrong place.
  return GetLe32(zip, zip.size() - 22 + 16);
}

std::vector<ZipEntry> Entries(
    std::initializer_list<std::pair<std::string, Bytes>> list) {
  std::vector<ZipEntry> out;
  // Keeps the order and any repeated names of the list, since the tests compare entries by
  // position.
  for (const auto& [name, data] : list) out.push_back({name, data});
  return out;
}

TEST(Zip, WrittenEntriesReadBackInOrder) {
  std::vector<ZipEntry> many;
  // Sizes run from 0 to 6 bytes, so empty entries also turn up among the others, at every seventh
  // place.
  for (int i = 0; i < 300; ++i)
    many.push_back(
        {"items/sprite-" + std::to_string(i) + ".bmp",
         Noise(static_cast<size_t>(i % 7), static_cast<uint32_t>(i))});
  const struct {
    const char* what;
    std::vector<ZipEntry> entries;
  } cases[] = {
      {"nothing", {}},
      {"an empty entry", Entries({{"empty.dat", {}}})},
      {"a manifest and items in folders",
       Entries({{"manifest.json", Text("{\"name\": \"Red kits\"}")},
                {"sprites/0012.bmp", Bytes(3000, 7)},
                {"pictures/title.256", Noise(5000, 3)}})},
      {"names outside ASCII",
       Entries({{"\xc3\xa9quipe/k\xc3\xb6ln.bmp", Text("ok")},
                {"\xe6\x97\xa5\xe6\x9c\xac.txt", Bytes(100, 'x')}})},
      {"a large compressible entry",
       Entries({{"pitch.dat", Bytes(3 << 20, 1)}})},
      {"the order given, not sorted",
       Entries({{"z", Text("last?")}, {"a", Text("first?")}, {"m", {}}})},
      {"three hundred entries", many},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Bytes zip = WriteZip(c.entries);
    const ZipRead read = ReadZip(zip);
    // Stops here on a refusal, since the comparisons below would only repeat it.
    ASSERT_TRUE(read.ok()) << read.reason;
    EXPECT_TRUE(read.reason.empty());
    EXPECT_EQ(read.entries, c.entries);
    // Writing again and comparing whole archives would show anything that varies between calls,
    // such as the current time in a header.
    EXPECT_EQ(WriteZip(c.entries), zip) << "the same entries, other bytes";
  }
}

// Each entry deflated when that is smaller, else stored; the UTF-8 flag
// only on names that need it; the fixed date; no extra fields.
TEST(Zip, WriterChoosesMethodAndFlagsPerEntry) {
  const std::vector<ZipEntry> entries =
      Entries({{"repeats.dat", Bytes(5000, 9)},
               {"noise.dat", Noise(5000, 1)},
               {"empty.dat", {}},
               {"n\xc3\xa4me.dat", Text("ab")}});
  const Bytes zip = WriteZip(entries);
  // Expected values in the order of entries. Of the four only the repeated bytes shrink: two
  // letters take 4 bytes as a deflate stream, and an empty entry cannot get smaller than nothing.
  const uint16_t methods[] = {8, 0, 0, 0};
  // Bit 11 says that the name is UTF-8. Only the last name has a character outside ASCII.
  const uint16_t flags[] = {0, 0, 0, 1u << 11};
  size_t at = FirstCentral(zip);
  for (size_t i = 0; i < entries.size(); ++i) {
    SCOPED_TRACE(entries[i].name);
    // Checks that the walk stands on a central entry before any field is read; a wrong step would
    // otherwise give a string of meaningless failures.
    ASSERT_EQ(GetLe32(zip, at), 0x02014b50u);
    // The local header is checked too, as method and extra field length are written in both
    // places. In a local header they are at 8 and 28, in a central one at 10 and 30.
    const size_t local = GetLe32(zip, at + 42);
    EXPECT_EQ(GetLe16(zip, at + 6), 20);
    EXPECT_EQ(GetLe16(zip, at + 8), flags[i]);
    EXPECT_EQ(GetLe16(zip, at + 10), methods[i]);
    EXPECT_EQ(GetLe16(zip, at + 12), 0);             // 00:00
    // A DOS date holds the years since 1980 from bit 9, the month from bit 5 and the day below: 0,
    // 1 and 1 give 33. A zero would mean month 0 and day 0.
    EXPECT_EQ(GetLe16(zip, at + 14), (1 << 5) | 1);  // 1980-01-01
    EXPECT_EQ(GetLe16(zip, at + 30), 0);             // no extra field
    EXPECT_EQ(GetLe16(zip, local + 8), methods[i]);
    EXPECT_EQ(GetLe16(zip, local + 28), 0);
    if (methods[i] == 8)
      EXPECT_LT(GetLe32(zip, at + 20), entries[i].data.size() / 10);
    else
      EXPECT_EQ(GetLe32(zip, at + 20), entries[i].data.size());
    // A central entry is 46 bytes plus its name. This step holds because the entries have no extra
    // field, as checked above, and no comment.
    at += 46 + entries[i].name.size();
  }
}

// What other writers do that ours doesn't: a comment after the end
// record (even one holding the record's signature), folder entries, data
// descriptors with and without their signature, extra fields.
TEST(Zip, ReadsWhatOtherWritersMake) {
  const Bytes kit = Text("kit colours, kit colours, kit colours");
  auto descriptorEntry = [&](bool signature) {
    RawZip z;
    RawZip::Entry e = RawZip::Deflated("kit.dat", kit);
    // Bit 3 says that the CRC and sizes follow the data. It is set before the copy below, so both
    // headers carry it.
    e.flags = 1u << 3;
    RawZip::Entry blank = e;
    // The local header has zeros, as a writer that streams its output leaves there, and the
    // directory has the true values. The reader must take the sizes from the directory and not
    // call the difference damage.
    blank.crc = blank.packed = blank.size = 0;
    Bytes descriptor;
    // The signature is optional in practice, so the descriptor is 16 bytes with it and 12 without.
    if (signature) AppendLe32(descriptor, 0x08074b50);
    AppendLe32(descriptor, e.crc);
    AppendLe32(descriptor, e.packed);
    AppendLe32(descriptor, e.size);
    // Local runs first, as its return value is the offset that Central records. Add would not do
    // here, because it writes the same entry to both places.
    z.Central(e, z.Local(blank, descriptor));
    return z.Finish();
  };
  Bytes withEndInComment = WriteZip(Entries({{"kit.dat", kit}}));
  {
    // A comment that itself looks like an end record of an empty archive.
    Bytes comment;
    AppendLe32(comment, 0x06054b50);
    // The signature and 18 zeros make a full end record with no entries. It lies at the very end
    // of the file, so a search from the back meets it before the real one, and taking it would
    // lose the entry.
    comment.resize(22, 0);
    // The comment length is the last field of the end record, so it is the last two bytes only
    // until the comment is added. It must be set first.
    PutLe16(withEndInComment, withEndInComment.size() - 2,
            static_cast<uint16_t>(comment.size()));
    withEndInComment.insert(withEndInComment.end(), comment.begin(),
                            comment.end());
  }
  const struct {
    const char* what;
    Bytes zip;
  } cases[] = {
      {"a comment", RawZip()
                        .Add(RawZip::Stored("kit.dat", kit))
                        .Finish("made for the league")},
      {"a comment holding an end record", withEndInComment},
      {"folder entries", RawZip()
                             .Add(RawZip::Stored("graphics/", {}))
                             .Add(RawZip::Deflated("graphics/kit.dat", kit))
                             .Finish()},
      {"a data descriptor with its signature", descriptorEntry(true)},
      {"a data descriptor without one", descriptorEntry(false)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const ZipRead read = ReadZip(c.zip);
    ASSERT_TRUE(read.ok()) << read.reason;
    // The folder case has two directory entries but still gives one: folders are accepted and left
    // out of the list.
    ASSERT_EQ(read.entries.size(), 1u);
    EXPECT_EQ(read.entries[0].data, kit);
  }
}

// One archive and the result expected of it. An empty inReason matches any text, for cases where
// the wording is not fixed; limits left out are the reader's defaults.
struct Hostile {
  const char* what;
  Bytes zip;
  ZipFailure failure;
  const char* inReason;  // a part of the reason the player is shown
  ZipLimits limits = {};
};

// Sets a 16- or 32-bit field of entry 0's local header and central entry.
Bytes Patched(Bytes zip, size_t localAt, size_t centralAt, uint32_t value,
              int bits, bool local = true, bool central = true) {
  // Both positions are found before anything is written, as a patch may change the very offset
  // that leads to the local header.
  const size_t c = FirstCentral(zip);
  const size_t l = GetLe32(zip, c + 42);
  // With both switches on, the two headers tell the same lie, so the reader cannot catch it by
  // comparing them. Turning one off makes them disagree, which is a fault of its own.
  if (bits == 16) {
    if (local) PutLe16(zip, l + localAt, static_cast<uint16_t>(value));
    if (central) PutLe16(zip, c + centralAt, static_cast<uint16_t>(value));
  } else {
    if (local) PutLe32(zip, l + localAt, value);
    if (central) PutLe32(zip, c + centralAt, value);
  }
  return zip;
}

// Each case keeps its own copy of its bytes. One archive in the list, marked kNone, lies exactly
// at its limits and must be accepted.
std::vector<Hostile> HostileArchives() {
  // Stored, as noise does not deflate: each field lies on its own.
  const Bytes data = Noise(40, 9);
  // The base that the patches change, 156 bytes long: a 30-byte header, a 9-byte name, 40 bytes of
  // data from offset 39, the directory at 79 and the end record at 134.
  const Bytes good = WriteZip(Entries({{"pitch.dat", data}}));
  // Everything but the name is in order, so a refusal can only come from the name. The flags are
  // 0, so a name outside ASCII counts as one in a code page.
  const auto named = [&](const std::string& name) {
    return One(RawZip::Stored(name, data));
  };
  // Sets flags in both headers, mostly bit 11, so that bytes that are not proper UTF-8 claim to be
  // it.
  const auto flagged = [&](const std::string& name, uint16_t flags) {
    RawZip::Entry e = RawZip::Stored(name, data);
    e.flags = flags;
    return One(e);
  };
  std::vector<Hostile> h = {
      {"empty file", {}, ZipFailure::kNotZip, "not a zip"},
      {"a PNG", Text("\x89PNG\r\n\x1a\n and the rest"), ZipFailure::kNotZip,
       "not a zip"},
      {"end record cut", Bytes(good.begin(), good.end() - 1),
       ZipFailure::kCutShort, "cut short"},
      {"half the archive", Bytes(good.begin(), good.begin() + good.size() / 2),
       ZipFailure::kCutShort, "cut short"},
      {"parent folder", named("../x.dat"), ZipFailure::kUnsafeName,
       "the entry ../x.dat leaves the package"},
      {"parent folder inside", named("sprites/../../x.dat"),
       ZipFailure::kUnsafeName, "leaves the package"},
      {"parent folder at the end", named("sprites/.."), ZipFailure::kUnsafeName,
       "leaves the package"},
      {"absolute", named("/etc/x"), ZipFailure::kUnsafeName,
       "outside the package"},
      {"absolute with a backslash", named("\\x.dat"), ZipFailure::kUnsafeName,
       "outside the package"},
      {"a drive", named("C:x.dat"), ZipFailure::kUnsafeName, "drive"},
      {"a backslash", named("sprites\\x.dat"), ZipFailure::kUnsafeName,
       "backslash"},
      {"an empty part", named("sprites//x.dat"), ZipFailure::kUnsafeName,
       "empty part"},
      {"a dot part", named("./x.dat"), ZipFailure::kUnsafeName, "empty part"},
      {"no name", named(""), ZipFailure::kUnsafeName, "no name"},
      {"a NUL", named(std::string("x\0.dat", 6)), ZipFailure::kUnsafeName,
       "control character"},
      {"a newline", named("x\n.dat"), ZipFailure::kUnsafeName,
       "control character"},
      {"a colon", named("sprites/a:b"), ZipFailure::kUnsafeName,
       "Windows file names"},
      {"a question mark", named("a?.dat"), ZipFailure::kUnsafeName,
       "Windows file names"},
      {"a trailing dot", named("sprites./x"), ZipFailure::kUnsafeName,
       "dot or space"},
      {"a device name", named("sprites/con.txt"), ZipFailure::kUnsafeName,
       "Windows reserves"},
      {"a numbered device", named("LPT3"), ZipFailure::kUnsafeName,
       "Windows reserves"},
      {"code page name", named("k\xf6ln.dat"), ZipFailure::kUnsafeName,
       "code page"},
      {"flagged UTF-8 that is not", flagged("k\xf6ln.dat", 1u << 11),
       ZipFailure::kUnsafeName, "UTF-8"},
      {"overlong UTF-8", flagged("\xc0\xae\xc0\xae/x", 1u << 11),
       ZipFailure::kUnsafeName, "UTF-8"},
      {"a folder's name that leaves", named("../"), ZipFailure::kUnsafeName,
       "leaves the package"},
      {"twice",
       RawZip()
           .Add(RawZip::Stored("kit.dat", data))
           .Add(RawZip::Stored("kit.dat", data))
           .Finish(),
       ZipFailure::kDuplicateName, "the entry kit.dat is in the package twice"},
      {"twice in other case",
       RawZip()
           .Add(RawZip::Stored("Sprites/Kit.dat", data))
           .Add(RawZip::Stored("a.dat", data))
           .Add(RawZip::Stored("sprites/KIT.DAT", data))
           .Finish(),
       ZipFailure::kDuplicateName, "differ only in case"},
      {"encrypted", Patched(good, 6, 8, 1, 16), ZipFailure::kEncrypted,
       "the entry pitch.dat is encrypted"},
      {"strongly encrypted", Patched(good, 6, 8, 1u << 6, 16),
       ZipFailure::kEncrypted, "encrypted"},
      {"AES", Patched(good, 8, 10, 99, 16), ZipFailure::kEncrypted,
       "encrypted"},
      {"LZMA", Patched(good, 8, 10, 14, 16), ZipFailure::kUnsupported,
       "method 14 (LZMA)"},
      {"an unknown method", Patched(good, 8, 10, 77, 16),
       ZipFailure::kUnsupported, "method 77"},
      {"zip64 sizes", Patched(good, 22, 24, 0xFFFFFFFF, 32),
       ZipFailure::kUnsupported, "zip64"},
      {"bad CRC", Patched(good, 14, 16, Crc(data) ^ 1, 32),
       ZipFailure::kDamaged, "CRC"},
      {"local method differs", Patched(good, 8, 10, 8, 16, true, false),
       ZipFailure::kDamaged, "disagrees with the directory"},
      {"local size differs", Patched(good, 22, 24, 3, 32, true, false),
       ZipFailure::kDamaged, "disagrees with the directory"},
      {"local header elsewhere", Patched(good, 0, 42, 7, 32, false, true),
       ZipFailure::kDamaged, "not where the directory says"},
      {"stored sizes differ", Patched(good, 22, 24, 3, 32),
       ZipFailure::kDamaged, "two different sizes"},
      {"folder with data",
       [&] {
         // A name ending in a slash means a folder, yet this one comes with 40 bytes and a correct
         // CRC.
         RawZip::Entry e = RawZip::Stored("sprites/", data);
         return One(e);
       }(),
       ZipFailure::kDamaged, "holds data"},
  };
  // The end record's directory offset and size pointing outside.
  {
    Bytes z = good;
    // The offset is the file's own length, 156, so the directory would begin just past the last
    // byte.
    PutLe32(z, z.size() - 22 + 16, static_cast<uint32_t>(z.size()));
    h.push_back({"directory after the end", z, ZipFailure::kDamaged,
                 "outside the file"});
    z = good;
    // Far more than the file holds, but not 0xFFFFFFFF, which is the zip64 marker and would be
    // another kind of failure.
    PutLe32(z, z.size() - 22 + 12, 0xFFFFFF00);
    h.push_back(
        {"directory too big", z, ZipFailure::kDamaged, "outside the file"});
    z = good;
    // Both counts are raised together, so they still agree and the fault shows only when the
    // directory runs out after one entry.
    PutLe16(z, z.size() - 22 + 8, 2);
    PutLe16(z, z.size() - 22 + 10, 2);
    h.push_back({"more entries than the directory holds", z,
                 ZipFailure::kDamaged, "directory is damaged"});
    z = good;
    // All ones in a 16-bit count means that the real number is in a zip64 record.
    PutLe16(z, z.size() - 22 + 10, 0xFFFF);
    PutLe16(z, z.size() - 22 + 8, 0xFFFF);
    h.push_back({"zip64 count", z, ZipFailure::kUnsupported, "zip64"});
    z = good;
    // The end record now promises one byte of comment, but the file stops right after the length.
    PutLe16(z, z.size() - 2, 1);
    // (its comment cut off, as a download cut short leaves it)
    h.push_back(
        {"comment past the end", z, ZipFailure::kCutShort, "cut short"});
    z = good;
    // The number of this disk becomes 1, that is, the second part of a set.
    PutLe16(z, z.size() - 22 + 4, 1);
    h.push_back({"a later disk", z, ZipFailure::kUnsupported, "several parts"});
  }
  // Truncated: a byte of the data gone (everything after shifts).
  {
    Bytes z = good;
    // The data starts at 39, so this takes its second byte. The directory moves to 78 while the
    // end record still says 79. Which check notices first is left open, hence the empty text.
    z.erase(z.begin() + 40);
    h.push_back({"a byte gone", z, ZipFailure::kDamaged, ""});
    RawZip::Entry e = RawZip::Deflated("pitch.dat", Bytes(4000, 5));
    e.body.resize(e.body.size() / 2);
    // The shorter length is declared too, so headers and offsets stay consistent and only the
    // deflate stream itself ends too early.
    e.packed = static_cast<uint32_t>(e.body.size());
    h.push_back(
        {"deflate stream cut", One(e), ZipFailure::kDamaged, "cut short"});
    e = RawZip::Deflated("pitch.dat", Bytes(4000, 5));
    e.body.push_back(0);
    // The added byte is counted as packed data. The stream ends properly before it, so a reader
    // that stops there without looking at how much input is left would miss it.
    ++e.packed;
    h.push_back(
        {"bytes after the stream", One(e), ZipFailure::kDamaged, "is damaged"});
    e = RawZip::Deflated("pitch.dat", data);
    // The lowest bit marks the last block and the next two give its type, so 0xFF asks for the
    // reserved type 3 in the first block.
    e.body[0] = 0xFF;  // block type 3, which does not exist
    h.push_back(
        {"not a deflate stream", One(e), ZipFailure::kDamaged, "is damaged"});
  }
  // Limits, by declared sizes, before anything is unpacked.
  {
    const Bytes z = RawZip()
                        .Add(RawZip::Deflated("a.dat", Bytes(600, 1)))
                        .Add(RawZip::Deflated("b.dat", Bytes(600, 2)))
                        .Add(RawZip::Stored("c/", {}))
                        .Finish();
    // The limits are, in order, bytes for one entry, bytes in all and number of entries. The
    // entries declare 600, 600 and 0 bytes, so a limit of 599 stops at the first.
    h.push_back({"an entry over its limit",
                 z,
                 ZipFailure::kTooLarge,
                 "the entry a.dat would unpack to 600 bytes, over the limit of "
                 "599 bytes",
                 {599, 10000, 10}});
    // Each entry is within 1000 bytes, but 600 + 600 = 1200 is one over the total.
    h.push_back({"the total over its limit",
                 z,
                 ZipFailure::kTooLarge,
                 "more than 1199 bytes in all",
                 {1000, 1199, 10}});
    // The limits are inclusive: 600, 1200 and 3 are met exactly and pass. The folder counts as one
    // of the three entries, though it is not listed.
    h.push_back(
        {"the limits exactly", z, ZipFailure::kNone, "", {600, 1200, 3}});
    h.push_back({"too many entries",
                 z,
                 ZipFailure::kTooLarge,
                 "3 entries, over the limit of 2",
                 {1000, 10000, 2}});
    // A bomb declaring a small size: refused on unpacking, not trusted.
    RawZip::Entry bomb = RawZip::Deflated("bomb.dat", Bytes(50 << 20, 0));
    // Both headers say 1000 bytes, which passes the size limits, while the stream holds 50 MB.
    // Unpacking has to stop at the declared size, not at the end of the stream.
    bomb.size = 1000;
    h.push_back({"a bomb declaring 1000 bytes", One(bomb), ZipFailure::kDamaged,
                 "unpacks to more than the 1000 bytes it declares"});
    RawZip::Entry shortOne = RawZip::Deflated("short.dat", Bytes(1000, 3));
    // The stream ends properly after 1000 bytes, one fewer than declared, so reaching its end is
    // not enough: the count must match too.
    shortOne.size = 1001;
    h.push_back({"less than declared", One(shortOne), ZipFailure::kDamaged,
                 "unpacks to less than"});
    // The declared size honest but far over the limit: refused unread.
    RawZip::Entry big = RawZip::Deflated("big.dat", Bytes(20 << 20, 0));
    h.push_back({"20 MB over the 16 MB default", One(big),
                 ZipFailure::kTooLarge, "20 MB, over the limit of 16 MB"});
  }
  // Two directory entries whose data overlap: the second's local header
  // and data lie inside the first's stored data, so the same bytes would
  // be unpacked twice.
  {
    RawZip inner;
    const RawZip::Entry b = RawZip::Stored("b.dat", data);
    // Only the local part is built, with no directory entry: 30 + 5 + 40 = 75 bytes that become
    // the stored data of a.dat.
    inner.Local(b);
    RawZip z;
    const RawZip::Entry a = RawZip::Stored("a.dat", inner.bytes);
    z.Local(a);
    z.Central(a, 0);
    // The data of a.dat starts after its header and 5-byte name, at 35, and the header of b.dat is
    // the first thing in it. Both entries have correct CRCs and matching headers, so only their
    // places show the fault.
    z.Central(b, static_cast<uint32_t>(30 + a.name.size()));
    h.push_back(
        {"overlapping entries", z.Finish(), ZipFailure::kDamaged, "overlap"});
    // Two entries pointing at one local header differ in name from it.
    RawZip same;
    const RawZip::Entry one = RawZip::Stored("one.dat", data);
    same.Central(one, same.Local(one));
    RawZip::Entry two = one;
    // The copy has the same name as the header at offset 0, so that comparison passes and the
    // repeated name is what gets reported.
    same.Central(two, 0);
    h.push_back({"one local header twice", same.Finish(),
                 ZipFailure::kDuplicateName, "twice"});
  }
  return h;
}

TEST(Zip, HostileArchivesRefusedWithTheirKind) {
  for (const Hostile& c : HostileArchives()) {
    SCOPED_TRACE(c.what);
    const ZipRead read = ReadZip(c.zip, c.limits);
    EXPECT_EQ(read.failure, c.failure) << read.reason;
    // Checks the words as well as the kind, since several faults share one kind, such as the many
    // names under kUnsafeName.
    EXPECT_NE(read.reason.find(c.inReason), std::string::npos) << read.reason;
    if (c.failure != ZipFailure::kNone) {
      EXPECT_FALSE(read.reason.empty());
      // A refusal gives nothing at all, not even the entries that came before the bad one.
      EXPECT_TRUE(read.entries.empty());
    }
  }
}

// An entry the reader is not asked for is left out of the list, but checked
// as every entry is: its name and place, its sizes, and its bytes against
// its CRC, stored or deflated, so that no damage in a package goes unseen.
TEST(Zip, EntriesNotWantedAreLeftOutButChecked) {
  // Returns true for the names that are wanted. It is asked by name alone, so a preview may be
  // stored or deflated.
  const ZipEntryFilter noPreviews = [](std::string_view name) {
    return !name.starts_with("previews/");
  };
  // Wanted and unwanted entries alternate, one stored and one deflated of each, so leaving some
  // out must not upset the order or contents of the rest.
  const Bytes good = RawZip()
                         .Add(RawZip::Stored("vokramod.json", Text("{}")))
                         .Add(RawZip::Deflated("previews/1.png", Noise(400, 5)))
                         .Add(RawZip::Stored("previews/2.png", Noise(300, 6)))
                         .Add(RawZip::Deflated("sprites/1", Bytes(900, 3)))
                         .Finish();
  const ZipRead read = ReadZip(good, {}, noPreviews);
  ASSERT_TRUE(read.ok()) << read.reason;
  EXPECT_EQ(read.entries, Entries({{"vokramod.json", Text("{}")},
                                   {"sprites/1", Bytes(900, 3)}}));

  const auto wrongCrc = [](RawZip::Entry e) {
    // Changed before the archive is built, so both headers carry the same wrong value and only a
    // CRC of the bytes can show it.
    e.crc ^= 1;
    return e;
  };
  const auto flipped = [](RawZip::Entry e) {
    // The length stays the same and the CRC is left alone, so for a stored entry one changed bit
    // in the middle is the only difference.
    e.body[e.body.size() / 2] ^= 0x10;
    return e;
  };
  const struct {
    const char* what;
    RawZip::Entry entry;
    ZipFailure failure;
    const char* inReason;
  } refused[] = {
      {"a stored entry whose CRC is wrong",
       wrongCrc(RawZip::Stored("previews/3.png", Noise(300, 6))),
       ZipFailure::kDamaged, "previews/3.png is damaged (its CRC is wrong)"},
      {"a stored entry with a byte changed",
       flipped(RawZip::Stored("previews/3.png", Noise(300, 6))),
       ZipFailure::kDamaged, "previews/3.png is damaged (its CRC is wrong)"},
      {"a deflated entry whose CRC is wrong",
       wrongCrc(RawZip::Deflated("previews/3.png", Noise(400, 5))),
       ZipFailure::kDamaged, "previews/3.png is damaged (its CRC is wrong)"},
      {"a deflated entry that unpacks to more than it says",
       [] {
         RawZip::Entry e = RawZip::Deflated("previews/3.png", Bytes(1 << 16));
         // 65536 zero bytes declared as 100: an unwanted entry must be unpacked under the same
         // bound as a wanted one.
         e.size = 100;
         return e;
       }(),
       ZipFailure::kDamaged, "unpacks to more than the 100 bytes"},
      {"a name that leaves the package",
       RawZip::Stored("previews/../../x.png", Text("x")),
       ZipFailure::kUnsafeName, "leaves the package"},
      {"a name taken twice", RawZip::Stored("sprites/1", Text("x")),
       ZipFailure::kDuplicateName, "twice"},
      {"over the limit for one entry",
       [] {
         RawZip::Entry e = RawZip::Stored("previews/3.png", Text("x"));
         // One byte is stored but 17 MB are declared, over the default 16 MB for an entry. The two
         // sizes of a stored entry differ as well, so the expected kTooLarge also fixes that the
         // limit is checked first.
         e.size = 17u << 20;
         return e;
       }(),
       ZipFailure::kTooLarge, "over the limit"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.what);
    // A good entry that is wanted comes first. It also supplies the name that the duplicate case
    // takes again.
    const Bytes bad = RawZip()
                          .Add(RawZip::Deflated("sprites/1", Bytes(900, 3)))
                          .Add(c.entry)
                          .Finish();
    const ZipRead r = ReadZip(bad, {}, noPreviews);
    EXPECT_EQ(r.failure, c.failure) << r.reason;
    EXPECT_NE(r.reason.find(c.inReason), std::string::npos) << r.reason;
  }
}

// Every cut of a good archive is refused, never read as fewer entries.
TEST(Zip, EveryTruncationRefused) {
  // The three entries differ in kind: a short text, bytes that deflate well and noise that does
  // not, so the cuts fall in headers, names, both sorts of data, the directory and the end record.
  const Bytes zip = WriteZip(Entries({{"manifest.json", Text("{\"a\": 1}")},
                                      {"sprites/1.bmp", Bytes(2000, 4)},
                                      {"sprites/2.bmp", Noise(300, 2)}}));
  // Starts from nothing and ends one byte short of the whole. The kind of failure is not checked,
  // only that there is one and that it has a reason.
  for (size_t n = 0; n < zip.size(); ++n) {
    const ZipRead read = ReadZip(std::span(zip).first(n));
    ASSERT_FALSE(read.ok()) << "cut to " << n;
    ASSERT_FALSE(read.reason.empty());
  }
}

TEST(Zip, NameProblemsAsTheReaderSeesThem) {
  // An empty result means that the name is accepted; otherwise it is the full sentence for the
  // player.
  EXPECT_EQ(ZipNameProblem("sprites/0012.bmp"), "");
  EXPECT_EQ(ZipNameProblem("\xc3\xa9quipe.json"), "");
  // Only the device names themselves, with any extension.
  EXPECT_EQ(ZipNameProblem("console/icon.dat"), "");
  // Device numbers have one digit, so com10 is an ordinary name, and so is lpt with no digit.
  EXPECT_EQ(ZipNameProblem("com10/lpt.dat"), "");
  // The rule holds for folders too: the part before the dot counts, wherever in the path it
  // stands.
  EXPECT_NE(ZipNameProblem("aux.d/x"), "");
  EXPECT_EQ(ZipNameProblem("../x.dat"),
            "the entry ../x.dat leaves the package");
  // A final slash is a problem when asked about here, although ReadZip accepts folder entries.
  EXPECT_NE(ZipNameProblem("sprites/"), "");
  EXPECT_NE(ZipNameProblem("k\xf6ln"), "");
  EXPECT_NE(ZipNameProblem("COM1.txt"), "");
}

// The one check of a file's name that the zip reader and the record of
// mods share: every name a system would read as something else, or could
// not hold, is refused; the names that only look alike are not.
TEST(Zip, FileNamesThatNoSystemReadsOtherwise) {
  // The accepted names come first and are near misses of the refused ones. Device names are
  // matched in any case, up to the first dot and without spaces before it, so Con.tar.gz and con
  // .txt both count as con; the digits may also be superscript 1, 2 or 3.
  const struct {
    const char* name;
    const char* problem;  // in the words; nullptr: accepted
  } cases[] = {
      {"red-kits.vokramod", nullptr},
      {"\xc3\xa9quipe.json", nullptr},
      {"console.vokramod", nullptr},
      {"com10.vokramod", nullptr},
      {"lpt.vokramod", nullptr},
      {"nul-mod.vokramod", nullptr},
      {"comx", nullptr},
      {"CON", "reserves for devices"},
      {"con.vokramod", "reserves for devices"},
      {"Con.tar.gz", "reserves for devices"},
      {"con .txt", "reserves for devices"},
      {"nul", "reserves for devices"},
      {"aux.vokramod", "reserves for devices"},
      {"PRN.x", "reserves for devices"},
      {"COM0", "reserves for devices"},
      {"com1.vokramod", "reserves for devices"},
      {"LPT9.vokramod", "reserves for devices"},
      {"lpt0", "reserves for devices"},
      {"COM\xc2\xb9", "reserves for devices"},
      {"lpt\xc2\xb2.vokramod", "reserves for devices"},
      {"com\xc2\xb3", "reserves for devices"},
      {"CONIN$", "reserves for devices"},
      {"conout$.txt", "reserves for devices"},
      {"", "is empty"},
      {".", "a folder's"},
      {"..", "a folder's"},
      {"a/b", "(/)"},
      {"a\\b", "(\\)"},
      {"a:b", "(:)"},
      {"a*", "(*)"},
      {"a?b", "(?)"},
      {"a\"b", "(\")"},
      {"a<b>", "(<)"},
      {"a|b", "(|)"},
      {"mod.", "dot or space"},
      {"mod ", "dot or space"},
      {"mod\tname", "control character"},
      {"mod\x1b[2J", "control character"},
      {"mod\x7f", "control character"},
      {"k\xf6ln", "not proper UTF-8"},
      {"\xc0\xae", "not proper UTF-8"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string problem = FileNameProblem(c.name);
    if (c.problem == nullptr)
      EXPECT_EQ(problem, "");
    else
      EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
  }
  // The longest name accepted is 255 letters; one more is refused, and the reason states the
  // limit.
  EXPECT_EQ(FileNameProblem(std::string(255, 'a')), "");
  EXPECT_NE(FileNameProblem(std::string(256, 'a')).find("255"),
            std::string::npos);
  // A path's every part is held to it, the part named.
  EXPECT_EQ(ZipNameProblem("previews/com2.png"),
            "the entry previews/com2.png has a part (com2.png) that uses a "
            "name Windows reserves for devices");
  // A name with no folders is itself the only part, so the sentence does not name the part a
  // second time.
  EXPECT_EQ(ZipNameProblem("nul"),
            "the entry nul uses a name Windows reserves for devices");
}

}  // namespace
}  // namespace vokra
