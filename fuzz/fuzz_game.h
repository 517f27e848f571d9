// What every harness shares: the demo game written into a directory of its
// own, the whole program started there on the headless back end, and the
// writing of the harness's seeds from that directory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "formats/sprite_record.h"

namespace vokra::fuzz {

using Bytes = std::vector<uint8_t>;

// Writes the demo game into a fresh directory, makes it the current one and
// starts the program in it. With VOKRA_FUZZ_SEEDS=DIR in the environment the
// process instead writes seeds(demoDir) into DIR, one file each, and exits:
// that is how ./dev and the tests make the corpora from the generator's
// output instead of committing them.
void StartGame(const std::function<std::vector<Bytes>()>& seeds);

// Writes the seeds into dir, one file each ("seed-N"), and ends the
// process: what VOKRA_FUZZ_SEEDS asks of every harness.
[[noreturn]] void WriteSeedsAndExit(const std::string& dir,
                                    const std::vector<Bytes>& seeds);

// Enters a mode as its function key does (0 = F5 ... 5 = F10).
void EnterMode(int index);
// Dispatches what the reader posted: messages, paints, due timers.
void Pump();
// Presses and releases a key (a Windows virtual-key code), with a modifier
// such as VK_CONTROL held when one is given.
void Key(int vk, int modifier = 0);

void WriteGameFile(const std::string& name, std::span<const uint8_t> bytes);
Bytes ReadGameFile(const std::string& name);
void RemoveGameFile(const std::string& name);

// Draws a sprite as the modes and the playback do: with its hot spot at the
// centre and at each corner of a frame exactly the screen's size, so that a
// drawing past its edge is caught.
void DrawEverywhere(const SpriteRecord* sprite);

// The pitches as loaded, files and memory, kept by KeepPitches so that a
// run that changed pitch index can save it as the exit does and then put
// it back with RestorePitch.
void KeepPitches();
void RestorePitch(int index);

// Splits off a leading little-endian value of n bytes (0 when short).
uint32_t TakeValue(std::span<const uint8_t>& data, size_t n);
// A seed: the selector bytes followed by a file's contents.
Bytes WithPrefix(std::initializer_list<uint8_t> prefix, const Bytes& body);

}  // namespace vokra::fuzz
