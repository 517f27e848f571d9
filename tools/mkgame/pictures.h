// The ".256" pictures of the demo game: the three the editor needs
// (stad.256, vokratitle.256, fill.256) and a few more scenes.
#pragma once

#include <vector>

#include "mkgame/named_file.h"

namespace vokra::mkgame {

std::vector<NamedFile> BuildDemoPictures();

}  // namespace vokra::mkgame
