// The kind of file the exports write: BMP, or PNG when the program was
// started with --png. Imports read either.
#pragma once

#include <string>

#include "formats/image_file.h"

namespace vokra {

void SetExportImageKind(ImageKind kind);
ImageKind ExportImageKind();
// The name an export of NAME.bmp writes now.
std::string ExportImageName(const std::string& bmpName);

}  // namespace vokra
