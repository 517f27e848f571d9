/*
 * Computes SHA-256 digests, whole or piece by piece, and converts them to and from hex text.
 * Update gathers input into 64-byte blocks and hands them to CompressBlocks, which folds them into
 * the state by plain code or by the processor's SHA instructions; Finish adds the padding and
 * writes the state out. Both ways keep the state in the same order between calls and give the same
 * result. One file-wide flag chooses between them for every hash.
 */
#include "base/sha256.h"

#include <algorithm>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <cpuid.h>
#include <immintrin.h>
#endif

namespace vokra {
namespace {

constexpr std::array<uint32_t, 64> kRound = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1,
    0x923f82a4, 0xab1c5ed5, 0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3,
    0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174, 0xe49b69c1, 0xefbe4786,
    0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147,
    0x06ca6351, 0x14292967, 0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13,
    0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85, 0xa2bfe8a1, 0xa81a664b,
    0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a,
    0x5b9cca4f, 0x682e6ff3, 0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208,
    0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

constexpr std::array<uint32_t, 8> kInitial = {
    0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
    0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

// n must lie between 1 and 31, since a shift by 32 is undefined.
inline uint32_t Rotr(uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

inline uint32_t LoadBe32(const uint8_t* p) {
  return (static_cast<uint32_t>(p[0]) << 24) |
         (static_cast<uint32_t>(p[1]) << 16) |
         (static_cast<uint32_t>(p[2]) << 8) | static_cast<uint32_t>(p[3]);
}

// Compresses count whole 64-byte blocks into state. The message schedule
// is kept as a rolling window of 16 words and the rounds are unrolled by
// eight with the working variables renamed instead of shifted, which is
// what lets the compiler keep everything in registers.
void Compress(std::array<uint32_t, 8>& state, const uint8_t* data,
              size_t count) {
  uint32_t w[16];
  for (; count > 0; --count, data += 64) {
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    uint32_t e = state[4], f = state[5], g = state[6], h = state[7];
    for (int i = 0; i < 16; ++i) w[i] = LoadBe32(data + 4 * i);

    // The parameters stand for the variables a to h in order, and only the fourth and eighth are
    // written. The new first variable lands in hh, so the next call passes that one first and the
    // rest one place on; after eight calls the names are back where they began.
    auto round = [&](uint32_t x, uint32_t y, uint32_t z, uint32_t& dd,
                     uint32_t u, uint32_t v, uint32_t t, uint32_t& hh, int i) {
      uint32_t wi;
      if (i < 16) {
        wi = w[i];
      } else {
        const uint32_t w15 = w[(i - 15) & 15], w2 = w[(i - 2) & 15];
        const uint32_t s0 = Rotr(w15, 7) ^ Rotr(w15, 18) ^ (w15 >> 3);
        const uint32_t s1 = Rotr(w2, 17) ^ Rotr(w2, 19) ^ (w2 >> 10);
        // The slot still holds word i - 16, so adding in place turns it into word i. For i = 16,
        // slot 0 is updated from slots 1, 9 and 14.
        wi = w[i & 15] += s0 + w[(i - 7) & 15] + s1;
      }
      // The middle term takes the bit of v where u has a 1 and the bit of t where it has a 0.
      const uint32_t t1 = hh + (Rotr(u, 6) ^ Rotr(u, 11) ^ Rotr(u, 25)) +
                          (t ^ (u & (v ^ t))) + kRound[i] + wi;
      // The last term is the bitwise majority of x, y and z.
      const uint32_t t2 =
          (Rotr(x, 2) ^ Rotr(x, 13) ^ Rotr(x, 22)) + ((x & y) | (z & (x | y)));
      dd += t1;
      hh = t1 + t2;
    };
    for (int i = 0; i < 64; i += 8) {
      round(a, b, c, d, e, f, g, h, i);
      round(h, a, b, c, d, e, f, g, i + 1);
      round(g, h, a, b, c, d, e, f, i + 2);
      round(f, g, h, a, b, c, d, e, i + 3);
      round(e, f, g, h, a, b, c, d, i + 4);
      round(d, e, f, g, h, a, b, c, i + 5);
      round(c, d, e, f, g, h, a, b, i + 6);
      round(b, c, d, e, f, g, h, a, i + 7);
    }
    // The state from before the block is added back in, so each block builds on the ones before
    // it.
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
    state[5] += f;
    state[6] += g;
    state[7] += h;
  }
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define VOKRA_SHA_INSTRUCTIONS 1

// The same compression on the processor's SHA instructions, five to ten
// times as fast where it has them. Their state is in the order ABEF and
// CDGH; each instruction runs two rounds, and the message words are made
// four at a time.
__attribute__((target("sha,sse4.1"))) void CompressWithInstructions(
    std::array<uint32_t, 8>& state, const uint8_t* data, size_t count) {
  // Reverses the bytes within each 32-bit word, as the message words are big-endian and the
  // processor is little-endian.
  const __m128i byteSwap =
      _mm_set_epi64x(0x0c0d0e0f08090a0bll, 0x0405060700010203ll);
  __m128i dcba = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&state[0]));
  __m128i hgfe = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&state[4]));
  // The vector names list the words from the highest lane to the lowest. Swapping pairs in one
  // half and reversing the other lines them up, so that one align and one blend give the order the
  // instructions want.
  const __m128i cdab = _mm_shuffle_epi32(dcba, 0xB1);
  const __m128i efgh = _mm_shuffle_epi32(hgfe, 0x1B);
  __m128i abef = _mm_alignr_epi8(cdab, efgh, 8);
  __m128i cdgh = _mm_blend_epi16(efgh, cdab, 0xF0);
  for (; count > 0; --count, data += 64) {
    const __m128i abefBefore = abef, cdghBefore = cdgh;
    __m128i words[4];
    for (int j = 0; j < 16; ++j) {
      // A ring of four groups of four words: from j = 4 on, w still holds the group made four
      // steps earlier, W[t-16] to W[t-13].
      __m128i& w = words[j & 3];
      if (j < 4) {
        w = _mm_shuffle_epi8(
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 16 * j)),
            byteSwap);
      } else {
        // W[t-16] + s0(W[t-15]), then + W[t-7], then + s1(W[t-2]).
        const __m128i& last = words[(j - 1) & 3];
        w = _mm_sha256msg1_epu32(w, words[(j - 3) & 3]);
        // The two latest groups hold W[t-8] to W[t-1]; shifting out one word leaves W[t-7] to
        // W[t-4].
        w = _mm_add_epi32(w, _mm_alignr_epi8(last, words[(j - 2) & 3], 4));
        w = _mm_sha256msg2_epu32(w, last);
      }
      __m128i message = _mm_add_epi32(
          w, _mm_loadu_si128(reinterpret_cast<const __m128i*>(&kRound[4 * j])));
      // The result is the new ABEF, while the old ABEF serves as the new CDGH. The two variables
      // therefore trade roles here and trade back in the second call.
      cdgh = _mm_sha256rnds2_epu32(cdgh, abef, message);
      // The instruction reads only the two low words, so the upper two are moved down for the next
      // two rounds.
      message = _mm_shuffle_epi32(message, 0x0E);
      abef = _mm_sha256rnds2_epu32(abef, cdgh, message);
    }
    abef = _mm_add_epi32(abef, abefBefore);
    cdgh = _mm_add_epi32(cdgh, cdghBefore);
  }
  // Undoes the reordering made on entry, so the state is stored as a to h again.
  const __m128i feba = _mm_shuffle_epi32(abef, 0x1B);
  const __m128i dchg = _mm_shuffle_epi32(cdgh, 0xB1);
  dcba = _mm_blend_epi16(feba, dchg, 0xF0);
  hgfe = _mm_alignr_epi8(dchg, feba, 8);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(&state[0]), dcba);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(&state[4]), hgfe);
}

bool HasShaInstructions() {
  unsigned a, b, c, d;
  // Both features are needed: the blend above is an SSE4.1 instruction, and the rounds use the SHA
  // extension.
  if (!__get_cpuid(1, &a, &b, &c, &d) || (c & bit_SSE4_1) == 0) return false;
  return __get_cpuid_count(7, 0, &a, &b, &c, &d) && (b & bit_SHA) != 0;
}

bool g_useInstructions = HasShaInstructions();
#endif

void CompressBlocks(std::array<uint32_t, 8>& state, const uint8_t* data,
                    size_t count) {
  if (count == 0) return;
#ifdef VOKRA_SHA_INSTRUCTIONS
  if (g_useInstructions) return CompressWithInstructions(state, data, count);
#endif
  Compress(state, data, count);
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

Sha256::Sha256() : state_(kInitial) {}

// Between calls block_ holds fewer than 64 bytes. With 40 waiting and 100 arriving, 24 complete
// the block, 64 are compressed directly from the caller's memory and 12 are kept.
void Sha256::Update(std::span<const uint8_t> data) {
  totalBytes_ += data.size();
  if (blockUsed_ > 0) {
    const size_t take = std::min(data.size(), block_.size() - blockUsed_);
    std::copy_n(data.begin(), take, block_.begin() + blockUsed_);
    blockUsed_ += take;
    data = data.subspan(take);
    // Still short of a block, so nothing can be compressed yet; the bytes wait for the next call.
    if (blockUsed_ < block_.size()) return;
    CompressBlocks(state_, block_.data(), 1);
    blockUsed_ = 0;
  }
  const size_t whole = data.size() / 64;
  CompressBlocks(state_, data.data(), whole);
  data = data.subspan(whole * 64);
  std::copy(data.begin(), data.end(), block_.begin());
  blockUsed_ = data.size();
}

// Call it once, after the last Update: the padding goes into the state, which is not reset
// afterwards.
Sha256Digest Sha256::Finish() {
  const uint64_t bits = totalBytes_ * 8;
  // The 0x80 marker, zeros up to 8 bytes short of a block, and the length
  // in bits, big-endian.
  block_[blockUsed_++] = 0x80;
  // The length needs the last 8 bytes of a block. A remainder of 55 bytes plus the marker just
  // fits; with 56 the marker makes 57, so this block is zero-filled and the length goes into
  // another.
  if (blockUsed_ > 56) {
    std::fill(block_.begin() + blockUsed_, block_.end(), 0);
    CompressBlocks(state_, block_.data(), 1);
    blockUsed_ = 0;
  }
  std::fill(block_.begin() + blockUsed_, block_.begin() + 56, 0);
  for (int i = 0; i < 8; ++i)
    block_[56 + i] = static_cast<uint8_t>(bits >> (56 - 8 * i));
  CompressBlocks(state_, block_.data(), 1);
  blockUsed_ = 0;
  Sha256Digest out;
  for (size_t i = 0; i < 8; ++i)
    for (size_t j = 0; j < 4; ++j)
      out[4 * i + j] = static_cast<uint8_t>(state_[i] >> (24 - 8 * j));
  return out;
}

// Returns the setting now in force, which stays false when the processor lacks the instructions,
// whatever was asked for.
bool Sha256UseInstructions(bool use) {
#ifdef VOKRA_SHA_INSTRUCTIONS
  g_useInstructions = use && HasShaInstructions();
  return g_useInstructions;
#else
  (void)use;
  return false;
#endif
}

Sha256Digest Sha256Of(std::span<const uint8_t> data) {
  Sha256 h;
  h.Update(data);
  return h.Finish();
}

std::string Sha256Hex(const Sha256Digest& d) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(64);
  for (uint8_t b : d) {
    out.push_back(kDigits[b >> 4]);
    out.push_back(kDigits[b & 15]);
  }
  return out;
}

// Takes exactly 64 hex digits in either case. The digest is built in a local copy, so out is
// unchanged when the text is rejected.
bool ReadSha256Hex(std::string_view text, Sha256Digest& out) {
  if (text.size() != 64) return false;
  Sha256Digest d;
  for (size_t i = 0; i < 32; ++i) {
    const int hi = HexValue(text[2 * i]), lo = HexValue(text[2 * i + 1]);
    if (hi < 0 || lo < 0) return false;
    // The first digit is the high half: "a3" gives 10 * 16 + 3 = 163.
    d[i] = static_cast<uint8_t>(hi << 4 | lo);
  }
  out = d;
  return true;
}

}  // namespace vokra
