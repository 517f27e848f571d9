/*
 * Picks the PNG or the BMP code for reading, writing and naming indexed images. Reading goes by
 * the file's content, while writing and naming go by an ImageKind or the name's ending, so a PNG
 * stored under a .bmp name is still decoded as a PNG.
 */
#include "formats/image_file.h"

#include "base/files.h"
#include "base/strings.h"
#include "formats/png.h"

namespace vokra {

namespace {

// The tail must be given in lower case, since only the name is lowered. The sizes are compared
// first because a shorter name would make the subtraction wrap and substr throw.
bool EndsWithNoCase(const std::string& name, const char* tail) {
  const std::string t = tail;
  return name.size() >= t.size() &&
         AsciiLower(name.substr(name.size() - t.size())) == t;
}

bool InGameDirectory(const std::string& name) {
  GameFile file = OpenGameFile(name, GF_READ | GF_SHARE_READ);
  return file.Valid();
}

}  // namespace

BmpInfo ReadImageInfo(std::span<const uint8_t> file) {
  return IsPng(file) ? ReadPngInfo(file) : ReadBmpInfo(file);
}

DecodedBmp DecodeImage(std::span<const uint8_t> file) {
  return IsPng(file) ? DecodePng(file) : DecodeBmp(file);
}

ImageKind ImageKindOfName(const std::string& name) {
  return EndsWithNoCase(name, ".png") ? ImageKind::kPng : ImageKind::kBmp;
}

std::string WithImageExtension(const std::string& bmpName, ImageKind kind) {
  // A name without the .bmp ending has nothing to swap and comes back as it is. Otherwise the last
  // four characters go: "Team.BMP" becomes "Team.png".
  if (kind == ImageKind::kBmp || !EndsWithNoCase(bmpName, ".bmp"))
    return bmpName;
  return bmpName.substr(0, bmpName.size() - 4) + ".png";
}

std::vector<uint8_t> EncodeIndexedImage(ImageKind kind, int width, int height,
                                        std::span<const uint8_t> topDownPixels,
                                        int pixelStride,
                                        std::span<const RgbQuad> colours,
                                        int transparentIndex) {
  if (kind == ImageKind::kPng)
    return EncodePng(width, height, topDownPixels, pixelStride, colours,
                     transparentIndex);
  // The BMP branch drops transparentIndex.
  return EncodeBmp(width, height, topDownPixels, pixelStride, colours);
}

bool WriteIndexedImageFile(const std::string& name, int width, int height,
                           std::span<const uint8_t> topDownPixels,
                           int pixelStride, std::span<const RgbQuad> colours,
                           int transparentIndex) {
  if (ImageKindOfName(name) == ImageKind::kPng)
    return WritePngFile(name, width, height, topDownPixels, pixelStride,
                        colours, transparentIndex);
  return WriteBmpFile(name, width, height, topDownPixels, pixelStride, colours);
}

std::string ImportImageName(const std::string& bmpName) {
  if (InGameDirectory(bmpName)) return bmpName;
  const std::string png = WithImageExtension(bmpName, ImageKind::kPng);
  // The names are equal when bmpName had no .bmp ending, and a second look for the same file would
  // be pointless.
  if (png != bmpName && InGameDirectory(png)) return png;
  return bmpName;
}

}  // namespace vokra
