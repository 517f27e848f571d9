// The demo game directory: every file the editor needs, drawn by code.
#pragma once

#include <string>

namespace vokra::mkgame {

// Writes the sprite index and data files, the team files, the pictures, the
// pitches and the recordings into dir, which must exist. The output is the
// same byte for byte on every run. False with a message in error when a
// file can't be written.
bool WriteDemoGame(const std::string& dir, std::string& error);

}  // namespace vokra::mkgame
