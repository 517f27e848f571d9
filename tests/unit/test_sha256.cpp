// SHA-256 against the published test vectors and hashes of the lengths
// around the padding's block boundary (taken from sha256sum when these
// tests were written), fed whole and in pieces; and the hex form both ways.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/sha256.h"

namespace vokra {
namespace {

std::span<const uint8_t> Bytes(const std::string& s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

struct Vector {
  const char* what;
  std::string message;
  const char* hex;
};

std::vector<Vector> Vectors() {
  return {
      {"empty", "",
       "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "abc",
       "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"448 bits", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {"896 bits",
       "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmno"
       "pjklmnopqklmnopqrlmnopqrsmnopqrstnopqrstu",
       "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
      // The longest message whose length fits in its one block, the
      // shortest that needs a second block for the length, a block less
      // one, a block, and one more.
      {"55 bytes", std::string(55, 'a'),
       "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
      {"56 bytes", std::string(56, 'a'),
       "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a"},
      {"63 bytes", std::string(63, 'a'),
       "7d3e74a05d7db15bce4ad9ec0658ea98e3f06eeecf16b4c6fff2da457ddc2f34"},
      {"64 bytes", std::string(64, 'a'),
       "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
      {"65 bytes", std::string(65, 'a'),
       "635361c48bb9eab14198e76ea8ab7f1a41685d6ad62aa9146d301d4f17eb0ae0"},
      {"a million a", std::string(1000000, 'a'),
       "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
}

// Every test of the digests runs both on the processor's SHA instructions
// (where it has them) and without.
class Sha256Ways : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override { Sha256UseInstructions(GetParam()); }
  void TearDown() override { Sha256UseInstructions(true); }
};

INSTANTIATE_TEST_SUITE_P(Sha256, Sha256Ways, ::testing::Bool(),
                         [](const auto& info) {
                           return info.param ? "Instructions" : "Portable";
                         });

TEST_P(Sha256Ways, KnownDigestsWholeAndByteByByte) {
  for (const Vector& v : Vectors()) {
    SCOPED_TRACE(v.what);
    EXPECT_EQ(Sha256Hex(Sha256Of(Bytes(v.message))), v.hex);
    Sha256 h;
    for (uint8_t b : Bytes(v.message)) h.Update({&b, 1});
    EXPECT_EQ(Sha256Hex(h.Finish()), v.hex);
  }
}

// Every split of a message of three blocks and a bit into two pieces, and
// into three around each boundary, gives the digest of one call; empty
// pieces included.
TEST_P(Sha256Ways, EverySplitEqualsOneCall) {
  std::string message;
  for (int i = 0; i < 200; ++i)
    message.push_back(static_cast<char>(i * 31 + (i >> 3)));
  const std::span<const uint8_t> all = Bytes(message);
  const Sha256Digest whole = Sha256Of(all);
  for (size_t cut = 0; cut <= all.size(); ++cut) {
    Sha256 h;
    h.Update(all.first(cut));
    h.Update(all.subspan(cut));
    ASSERT_EQ(h.Finish(), whole) << "cut at " << cut;
  }
  for (size_t a = 0; a <= all.size(); a += 7)
    for (size_t b = a; b <= all.size(); b += 5) {
      Sha256 h;
      h.Update(all.first(a));
      h.Update({});
      h.Update(all.subspan(a, b - a));
      h.Update(all.subspan(b));
      ASSERT_EQ(h.Finish(), whole) << "cuts at " << a << " and " << b;
    }
}

// The instructions and the portable rounds agree on messages of every
// length up to a few blocks and on long ones of varied bytes.
TEST(Sha256, InstructionsAgreeWithThePortableRounds) {
  std::vector<uint8_t> data(1 << 20);
  uint32_t x = 12345;
  for (uint8_t& b : data) {
    x = x * 1103515245 + 12345;
    b = static_cast<uint8_t>(x >> 24);
  }
  std::vector<size_t> lengths;
  for (size_t n = 0; n <= 300; ++n) lengths.push_back(n);
  for (size_t n : {4095u, 65536u, 1000003u, 1u << 20}) lengths.push_back(n);
  Sha256UseInstructions(false);
  std::vector<Sha256Digest> portable;
  for (size_t n : lengths)
    portable.push_back(Sha256Of(std::span(data).first(n)));
  if (!Sha256UseInstructions(true))
    GTEST_SKIP() << "this processor has no SHA instructions";
  for (size_t i = 0; i < lengths.size(); ++i)
    EXPECT_EQ(Sha256Of(std::span(data).first(lengths[i])), portable[i])
        << lengths[i] << " bytes";
}

TEST(Sha256, HexBothWays) {
  const Sha256Digest abc = Sha256Of(Bytes("abc"));
  Sha256Digest read{};
  EXPECT_TRUE(ReadSha256Hex(
      "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD",
      read));
  EXPECT_EQ(read, abc);
  read = {};
  EXPECT_TRUE(ReadSha256Hex(Sha256Hex(abc), read));
  EXPECT_EQ(read, abc);

  const std::string good = Sha256Hex(abc);
  struct Bad {
    const char* what;
    std::string text;
  };
  const Bad bad[] = {
      {"empty", ""},
      {"one digit short", good.substr(1)},
      {"one digit more", good + "0"},
      {"a space after", good + " "},
      {"a space before", " " + good.substr(1)},
      {"a letter past f", good.substr(0, 63) + "g"},
      {"a letter past F", "G" + good.substr(1)},
      {"a sign", "+" + good.substr(1)},
      {"a NUL inside",
       good.substr(0, 30) + std::string(1, '\0') + good.substr(31)},
  };
  for (const Bad& b : bad) {
    Sha256Digest out{};
    out[0] = 0x5A;
    EXPECT_FALSE(ReadSha256Hex(b.text, out)) << b.what;
    EXPECT_EQ(out[0], 0x5A) << b.what << ": out changed on refusal";
  }
}

}  // namespace
}  // namespace vokra
