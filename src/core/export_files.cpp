#include "core/export_files.h"

namespace vokra {

namespace {
// Set once from the command line, before the program starts; a restart of
// the program's state keeps it.
ImageKind g_exportKind = ImageKind::kBmp;
}  // namespace

void SetExportImageKind(ImageKind kind) { g_exportKind = kind; }

ImageKind ExportImageKind() { return g_exportKind; }

std::string ExportImageName(const std::string& bmpName) {
  return WithImageExtension(bmpName, g_exportKind);
}

}  // namespace vokra
