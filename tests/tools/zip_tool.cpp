// The zip layer and SHA-256 from the command line, for the end-to-end tests
// of them with other programs and the hashing benchmark (not installed):
//   vokra-zip-tool read ARCHIVE           "ok N" and a line "SHA-256 SIZE
//                                         NAME" per entry, or "fault KIND
//                                         REASON"
//   vokra-zip-tool write OUT DIR NAME...  DIR/NAME of each NAME as the
//                                         entry NAME, in that order
//   vokra-zip-tool sha256 FILE...         the digest of each, as sha256sum
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/sha256.h"
#include "formats/zip.h"

using namespace vokra;

namespace {

const char* FailureName(ZipFailure f) {
  switch (f) {
    case ZipFailure::kNone:
      return "none";
    case ZipFailure::kNotZip:
      return "not-zip";
    case ZipFailure::kCutShort:
      return "cut-short";
    case ZipFailure::kDamaged:
      return "damaged";
    case ZipFailure::kUnsafeName:
      return "unsafe-name";
    case ZipFailure::kDuplicateName:
      return "duplicate-name";
    case ZipFailure::kEncrypted:
      return "encrypted";
    case ZipFailure::kUnsupported:
      return "unsupported";
    case ZipFailure::kTooLarge:
      return "too-large";
  }
  return "?";
}

bool Load(const std::string& name, std::vector<uint8_t>& out) {
  std::ifstream in(name, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), {});
  return !in.bad();
}

int Usage() {
  std::fprintf(stderr,
               "usage: vokra-zip-tool read ARCHIVE | write OUT DIR NAME... | "
               "sha256 FILE...\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return Usage();
  const std::string command = argv[1];
  if (command == "read" && argc == 3) {
    std::vector<uint8_t> archive;
    if (!Load(argv[2], archive)) return Usage();
    const ZipRead read = ReadZip(archive);
    if (!read.ok()) {
      std::printf("fault %s %s\n", FailureName(read.failure),
                  read.reason.c_str());
      return 0;
    }
    std::printf("ok %s\n", std::to_string(read.entries.size()).c_str());
    for (const ZipEntry& e : read.entries)
      std::printf("%s %s %s\n", Sha256Hex(Sha256Of(e.data)).c_str(),
                  std::to_string(e.data.size()).c_str(), e.name.c_str());
    return 0;
  }
  if (command == "write" && argc >= 4) {
    std::vector<ZipEntry> entries;
    for (int i = 4; i < argc; ++i) {
      ZipEntry e{argv[i], {}};
      if (!Load(std::string(argv[3]) + "/" + argv[i], e.data)) return Usage();
      entries.push_back(std::move(e));
    }
    const std::vector<uint8_t> zip = WriteZip(entries);
    std::ofstream out(argv[2], std::ios::binary);
    out.write(reinterpret_cast<const char*>(zip.data()),
              static_cast<std::streamsize>(zip.size()));
    return out ? 0 : 1;
  }
  if (command == "sha256") {
    for (int i = 2; i < argc; ++i) {
      // In pieces, as the game's files are hashed.
      std::ifstream in(argv[i], std::ios::binary);
      if (!in) return Usage();
      Sha256 h;
      std::vector<char> buffer(1 << 16);
      while (in) {
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        h.Update({reinterpret_cast<const uint8_t*>(buffer.data()),
                  static_cast<size_t>(in.gcount())});
      }
      std::printf("%s  %s\n", Sha256Hex(h.Finish()).c_str(), argv[i]);
    }
    return 0;
  }
  return Usage();
}
