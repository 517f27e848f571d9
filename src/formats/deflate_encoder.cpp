// The clips' DEFLATE encoder. Its speed rests on reads and writes without
// bounds tests in the inner loops; each is safe only by these invariants,
// which a change must keep:
// - Reads of the search. Around(p) reads from a = data + p and b = a - d.
//   d is at least 1 and never more than p (tried distances past p are
//   skipped while p < farthest, the table's only within kWindow and inside
//   the segment by base), so b never lies before data. The unchecked
//   16-byte WideStarts and the 8-byte tests up to need are made only in
//   the "inside" search, where avail > kMaxMatch >= need + 8 bytes remain
//   after a; elsewhere Starts and the tests look at avail, and need is
//   never past whole = min(kMaxMatch, avail). MatchLength reads 16 bytes
//   only while n + 16 <= max, and max is at most avail - k.
// - Segments: positions, lengths and distances are 32-bit; a segment is
//   at most kSegment bytes, and base restarts before it could wrap.
// - Tokens: one at most a byte, so tokens (resized to n) needs no test of
//   its room in the parse.
// - Writes of the bit writer: PutTokens stores eight bytes after every
//   token with no test; fewer than eight bits wait and a token adds at
//   most 48, so each store lies within the room Reserve made for the
//   block's bits plus its 16 spare bytes. Reserve must be given at least
//   the bits the block is then written in.
// - The cost model: the block's bits that PlanBlock counts from litFreq,
//   distFreq and the code lengths must be exactly what WriteBlock writes
//   (they size the room above, and choose stored, fixed or dynamic); the
//   parse's costs (saved, kLenBits, a candidate's distance bits) only
//   steer choices and may be estimates, but need from shortest must never
//   exceed the length a winning match must cover, or the tests skip
//   matches that would win.
#include "formats/deflate_encoder.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <type_traits>
#include <utility>

#include "base/big_endian.h"
#include "base/byte_lanes.h"

namespace vokra {

namespace {

constexpr uint32_t kMaxMatch = 258;
constexpr uint32_t kMinMatch = 4;
constexpr uint32_t kWindow = 32768;
constexpr int kHashBits = 12;
// Where a repeat breaks off (at a line, a player's edge), the matches
// starting at the next few bytes are weighed too: a few literals and then
// a long match beat a short match that ends where the long one would have
// begun.
constexpr uint32_t kAhead = 5;
// Distances that matched last, tried at every decision point: a tiled
// picture goes on from one to another of a handful of them.
constexpr size_t kRecent = 8;
// Distances from the caller's layout, at most.
constexpr size_t kMaxHints = 8;
// Each segment is parsed on its own, so that the tables stay small.
constexpr size_t kSegment = size_t{1} << 20;

constexpr std::array<uint16_t, 29> kLenBase = {
    3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
    31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::array<uint8_t, 29> kLenExtra = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1,
                                               1, 1, 2, 2, 2, 2, 3, 3, 3, 3,
                                               4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::array<uint16_t, 30> kDistBase = {
    1,    2,    3,    4,    5,    7,    9,    13,    17,    25,
    33,   49,   65,   97,   129,  193,  257,  385,   513,   769,
    1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::array<uint8_t, 30> kDistExtra = {
    0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
    6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

// The length symbol (less 257) of each match length.
constexpr std::array<uint8_t, kMaxMatch + 1> kLenSym = [] {
  std::array<uint8_t, kMaxMatch + 1> sym{};
  for (size_t s = 0; s < 29; ++s) {
    const uint32_t end = s == 28 ? kMaxMatch + 1 : kLenBase[s + 1];
    for (uint32_t l = kLenBase[s]; l < end; ++l)
      sym[l] = static_cast<uint8_t>(s);
  }
  return sym;
}();

constexpr int DistSym(uint32_t d) {
  if (d <= 4) return static_cast<int>(d - 1);
  const uint32_t x = d - 1;
  const int b = 31 - std::countl_zero(x);
  return 2 * b + static_cast<int>((x >> (b - 1)) & 1);
}

// The order the code length code's lengths are written in.
constexpr std::array<uint8_t, 19> kClOrder = {
    16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

constexpr int kLitSyms = 286, kDistSyms = 30, kClSyms = 19;

uint32_t Load32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
uint64_t Load64(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}
// How far a and b agree, up to max bytes, sixteen at a time and two tests
// to a turn of the loop: most matches of a tiled picture run for hundreds
// of bytes. Inlined into each try, which the compiler would not do with
// the longer loop.
[[gnu::always_inline]] inline uint32_t MatchLength(const uint8_t* a,
                                                   const uint8_t* b,
                                                   uint32_t max) {
  uint32_t n = 0;
  auto differ = [&](uint32_t at) {
    return AgreeMask(LoadLanes(a + at), LoadLanes(b + at)) ^ 0xFFFFu;
  };
  while (n + 32 <= max) {
    uint32_t d = differ(n);
    if (d != 0) return n + static_cast<uint32_t>(std::countr_zero(d));
    d = differ(n + 16);
    if (d != 0) return n + 16 + static_cast<uint32_t>(std::countr_zero(d));
    n += 32;
  }
  if (n + 16 <= max) {
    const uint32_t d = differ(n);
    if (d != 0) return n + static_cast<uint32_t>(std::countr_zero(d));
    n += 16;
  }
  while (n < max && a[n] == b[n]) ++n;
  return n;
}

uint32_t Hash(const uint8_t* p) {
  return (Load32(p) * 2654435761u) >> (32 - kHashBits);
}

// zlib's check of the data, sixteen bytes a step: a clip's frames are
// hundreds of megabytes, and the byte-at-a-time sum was a tenth of the
// encoder's time.
uint32_t Adler32(std::span<const uint8_t> data) {
  using Shorts = uint16_t __attribute__((vector_size(16)));
  using Words = uint32_t __attribute__((vector_size(16)));
  constexpr uint32_t kMod = 65521;
  // Sixteen-byte steps in a block: as many as the 16-bit sums hold.
  constexpr size_t kBlock = 256;
  uint64_t s1 = 1, s2 = 0;
  const uint8_t* p = data.data();
  size_t left = data.size();
  // Steps whose sums before each step, added up, a 16-bit lane holds.
  constexpr size_t kRun = 16;
  auto widened = [](Shorts v) {
    const Words w = reinterpret_cast<Words>(v);
    return (w & 0xFFFF) + (w >> 16);
  };
  // A run of steps: the sums of the even and the odd bytes, and of both
  // as they stood before each step, added up. Summed are each pair of
  // bytes as one 16-bit lane (which wraps) and the odd bytes; the even
  // bytes' sums are the first less the second moved up a byte, and as
  // they are below 65536, what wrapped drops out.
  struct Run {
    Shorts even, odd, before;
  };
  auto run = [&](size_t steps) {
    Shorts pairs{}, odd{}, pairsBefore{}, oddBefore{};
    for (size_t j = 0; j < steps; ++j, p += 16) {
      pairsBefore += pairs;
      oddBefore += odd;
      Shorts v;
      std::memcpy(&v, p, 16);
      pairs += v;
      odd += v >> 8;
    }
    const Shorts evenBefore = pairsBefore - (oddBefore << 8);
    return Run{pairs - (odd << 8), odd, evenBefore + oddBefore};
  };
  while (left >= 16) {
    const size_t steps = std::min(left / 16, kBlock);
    // The byte sums of the even and the odd lanes, and those sums as they
    // stood before each step, added up: within a run of steps in 16 bits,
    // the runs' in 32.
    Shorts even{}, odd{};
    Words before{};
    for (size_t k = 0; k < steps; k += kRun) {
      const size_t n = std::min(kRun, steps - k);
      const Run r = run(n);
      before += static_cast<uint32_t>(n) * (widened(even) + widened(odd)) +
                widened(r.before);
      even += r.even;
      odd += r.odd;
    }
    uint64_t byteSum = 0, beforeSum = 0, weighted = 0;
    for (int i = 0; i < 8; ++i) {
      byteSum += even[i] + odd[i];
      // Each byte is added to s2 once for every byte from it to the end
      // of its step.
      weighted +=
          uint64_t{even[i]} * (16 - 2 * i) + uint64_t{odd[i]} * (15 - 2 * i);
    }
    for (int i = 0; i < 4; ++i) beforeSum += before[i];
    s2 = (s2 + 16 * steps * s1 + 16 * beforeSum + weighted) % kMod;
    s1 = (s1 + byteSum) % kMod;
    left -= steps * 16;
  }
  for (; left > 0; --left) {
    s1 += *p++;
    s2 += s1;
  }
  return static_cast<uint32_t>((s2 % kMod) << 16 | (s1 % kMod));
}

// Huffman code lengths for the counts, none longer than limit, unused
// symbols 0; at least two symbols get a code, as inflaters want a whole
// code.
void BuildLengths(const uint32_t* freq, int n, int limit, uint8_t* lengths) {
  std::array<uint32_t, kLitSyms> sym{};
  std::array<uint32_t, 2 * kLitSyms> weight{};
  std::array<uint16_t, 2 * kLitSyms> parent{};
  int m = 0;
  for (int s = 0; s < n; ++s) {
    lengths[s] = 0;
    if (freq[s] > 0) sym[m++] = static_cast<uint32_t>(s);
  }
  if (m < 2) {
    // One or no symbol: two codes of one bit.
    const int a = m == 1 ? static_cast<int>(sym[0]) : 0;
    lengths[a] = 1;
    lengths[a == 0 ? 1 : 0] = 1;
    return;
  }
  std::sort(sym.begin(), sym.begin() + m, [&](uint32_t a, uint32_t b) {
    return freq[a] != freq[b] ? freq[a] < freq[b] : a < b;
  });
  for (int i = 0; i < m; ++i) weight[i] = freq[sym[i]];
  // Leaves in order of weight, and the nodes made of them, which come out
  // in order of weight too: the two lightest of both queues join.
  int leaf = 0, node = m, made = m;
  for (int k = 0; k < m - 1; ++k) {
    int pick[2];
    for (int& q : pick) {
      if (leaf < m && (node >= made || weight[leaf] <= weight[node]))
        q = leaf++;
      else
        q = node++;
    }
    weight[made] = weight[pick[0]] + weight[pick[1]];
    parent[pick[0]] = parent[pick[1]] = static_cast<uint16_t>(made);
    ++made;
  }
  // Depths from the root down (weight reused for them).
  const int root = made - 1;
  weight[root] = 0;
  for (int i = root - 1; i >= 0; --i) weight[i] = weight[parent[i]] + 1;
  std::array<int, 32> count{};
  for (int i = 0; i < m; ++i)
    ++count[std::min<int>(static_cast<int>(weight[i]), limit)];
  // Lengths cut to the limit oversubscribe the code; move leaves down
  // until it is whole again.
  uint32_t total = 0;
  for (int l = 1; l <= limit; ++l)
    total += static_cast<uint32_t>(count[l]) << (limit - l);
  while (total > (1u << limit)) {
    --count[limit];
    for (int l = limit - 1; l > 0; --l)
      if (count[l] > 0) {
        --count[l];
        count[l + 1] += 2;
        break;
      }
    --total;
  }
  // The rarest symbols the longest codes.
  int i = 0;
  for (int l = limit; l > 0; --l)
    for (int k = 0; k < count[l]; ++k)
      lengths[sym[i++]] = static_cast<uint8_t>(l);
}

// Each byte with its bits in the other order.
constexpr std::array<uint8_t, 256> kReversed = [] {
  std::array<uint8_t, 256> r{};
  for (uint32_t b = 0; b < 256; ++b)
    for (int k = 0; k < 8; ++k)
      if (b >> k & 1) r[b] = static_cast<uint8_t>(r[b] | 0x80u >> k);
  return r;
}();

// Canonical codes for the lengths, bit-reversed as deflate sends them.
void BuildCodes(const uint8_t* lengths, int n, uint16_t* codes) {
  std::array<uint16_t, 16> count{}, next{};
  for (int s = 0; s < n; ++s) ++count[lengths[s]];
  count[0] = 0;
  uint16_t code = 0;
  for (int l = 1; l < 16; ++l) {
    code = static_cast<uint16_t>((code + count[l - 1]) << 1);
    next[l] = code;
  }
  for (int s = 0; s < n; ++s) {
    const int l = lengths[s];
    if (l == 0) continue;
    const uint32_t c = next[l]++;
    const uint32_t r =
        (uint32_t{kReversed[c & 0xFF]} << 8 | kReversed[c >> 8]) >> (16 - l);
    codes[s] = static_cast<uint16_t>(r);
  }
}

// Bits written least significant first at the end of out.
class BitWriter {
 public:
  explicit BitWriter(std::vector<uint8_t>& out) : out_(out), at_(out.size()) {}
  // Room for the next bits bits.
  void Reserve(uint64_t bits) {
    const size_t need = at_ + static_cast<size_t>(bits / 8) + 16;
    if (out_.size() < need) out_.resize(need);
  }
  // The writer's state for a long run of puts, in a local of the caller's
  // that the compiler keeps in registers: the writer's own fields could be
  // aliased by the bytes each put stores, so that it stored them as well.
  struct Run {
    uint8_t* at;
    uint64_t acc;
    int count;
    void Put(uint32_t bits, int n) {
      acc |= static_cast<uint64_t>(bits) << count;
      count += n;
      if (count >= 32) {
        const uint32_t low = static_cast<uint32_t>(acc);
        std::memcpy(at, &low, 4);
        at += 4;
        acc >>= 32;
        count -= 32;
      }
    }
  };
  Run Begin() { return {out_.data() + at_, acc_, count_}; }
  void End(const Run& r) {
    at_ = static_cast<size_t>(r.at - out_.data());
    acc_ = r.acc;
    count_ = r.count;
  }
  void Put(uint32_t bits, int n) {
    Run r = Begin();
    r.Put(bits, n);
    End(r);
  }
  // Pads to a whole byte.
  void Align() {
    while (count_ > 0) {
      out_[at_++] = static_cast<uint8_t>(acc_);
      acc_ >>= 8;
      count_ = count_ > 8 ? count_ - 8 : 0;
    }
    acc_ = 0;
  }
  void Bytes(const uint8_t* p, size_t n) {
    std::memcpy(out_.data() + at_, p, n);
    at_ += n;
  }
  // Ends the bits at a byte, the vector cut to them.
  void Finish() {
    Align();
    out_.resize(at_);
  }

 private:
  std::vector<uint8_t>& out_;
  size_t at_;
  uint64_t acc_ = 0;
  int count_ = 0;
};

// A match is its distance's code << 25 | length << 16 | distance, the
// code kept from the parse for the writer; anything below 256 a literal.
using Token = uint32_t;
constexpr Token MatchToken(uint32_t len, uint32_t dist, int distSym) {
  return static_cast<uint32_t>(distSym) << 25 | (len << 16) | dist;
}

// A match's length and distance cost what a typical code of these
// pictures spends on them, and a literal what the segment's byte values
// say (its entropy, from a sample): the parse weighs a match by the
// literals it saves. Literals put before a match to reach it cost this
// much more, as they are the rarer ones.
constexpr int32_t kSkipBits = 2;
// Bytes of a segment sampled for the literals' cost: one in so many.
constexpr uint32_t kSampleStep = 128;

// What a match's length code and its extra bits cost, by length.
constexpr std::array<uint8_t, kMaxMatch + 1> kLenBits = [] {
  std::array<uint8_t, kMaxMatch + 1> bits{};
  for (uint32_t l = 3; l <= kMaxMatch; ++l)
    bits[l] =
        static_cast<uint8_t>((kLenSym[l] < 8 ? 6 : 7) + kLenExtra[kLenSym[l]]);
  return bits;
}();

// What a distance's code and its extra bits cost.
constexpr int32_t DistBits(int sym) { return 6 + kDistExtra[sym]; }

// The most bits a match can save (with literals of 8 bits), with a
// distance's cost and what an offset's literals cost added.
constexpr int32_t kMostSaved = 8 * kMaxMatch + 19 + 2 * kAhead;

// log2 of x (at least 1) in 1/65536ths, by integer steps alone: every
// build, on every system, must make the same stream.
uint64_t Log2Fixed(uint32_t x) {
  const int whole = 31 - std::countl_zero(x);
  // x over 2 to the whole, in [1, 2) with 31 bits after the point; each
  // squaring gives the next bit of its logarithm.
  uint64_t y = (uint64_t{x} << 31) >> whole;
  uint64_t fraction = 0;
  for (int bit = 15; bit >= 0; --bit) {
    y = (y * y) >> 31;
    if (y >= uint64_t{1} << 32) {
      y >>= 1;
      fraction |= uint64_t{1} << bit;
    }
  }
  return static_cast<uint64_t>(whole) << 16 | fraction;
}

// What a literal of data costs in whole bits: the entropy of a sample of
// it and a bit more, as the literals are the bytes that did not repeat
// (a bit measured the best on clips' frames), rounded up.
int64_t LiteralBits(std::span<const uint8_t> data) {
  std::array<uint32_t, 256> count{};
  uint32_t total = 0;
  for (size_t i = 0; i < data.size(); i += kSampleStep, ++total)
    ++count[data[i]];
  if (total == 0) return 8;
  // The sample's bits, in 1/65536ths: each byte log2(total / its count).
  const uint64_t all = Log2Fixed(total);
  uint64_t bits = 0;
  for (const uint32_t c : count)
    if (c > 0) bits += c * (all - Log2Fixed(c));
  const uint64_t unit = uint64_t{total} << 16;
  return std::clamp<int64_t>(
      static_cast<int64_t>((bits + unit + unit - 1) / unit), 1, 8);
}

// The offsets below kAhead at which a and b agree for four bytes, offset
// k as bit k, where sixteen bytes from a are there to read.
uint32_t WideStarts(const uint8_t* a, const uint8_t* b) {
  static_assert(kAhead + kMinMatch - 1 <= 16);
  // Bit k where byte k agrees, then where bytes k to k + 3 do.
  uint32_t m = AgreeMask(LoadLanes(a), LoadLanes(b));
  m &= m >> 1;
  m &= m >> 2;
  return m & ((1u << kAhead) - 1);
}

// The same with avail bytes from a.
uint32_t Starts(const uint8_t* a, const uint8_t* b, uint32_t avail) {
  if (avail >= 16) return WideStarts(a, b);
  uint32_t starts = 0;
  for (uint32_t k = 0; k + kMinMatch <= avail && k < kAhead; ++k)
    if (Load32(a + k) == Load32(b + k)) starts |= 1u << k;
  return starts;
}

// Of eight bytes from kAhead - 1, the bits of those below need, by need
// (the last for all of them), in the order Load64 reads them.
constexpr std::array<uint64_t, 8 + kAhead> kBelowNeed = [] {
  std::array<uint64_t, 8 + kAhead> m{};
  for (uint32_t need = kAhead; need < m.size(); ++need)
    for (uint32_t at = kAhead - 1; at < need && at < kAhead + 7; ++at) {
      const uint32_t byte = at - (kAhead - 1);
      m[need] |= uint64_t{0xFF}
                 << 8 * (std::endian::native == std::endian::little ? byte
                                                                    : 7 - byte);
    }
  return m;
}();

// A distance to try with its code and what they cost, in one word:
// cost | code << 8 | distance << 16.
using Candidate = uint32_t;
// A candidate's low bits by d - 1 below 256, and past that by 256 and
// (d - 1) / 128: the codes from 256 on each span whole multiples of 128.
constexpr std::array<uint16_t, 512> kCodeAndCost = [] {
  std::array<uint16_t, 512> t{};
  for (uint32_t i = 0; i < 512; ++i) {
    const int sym = DistSym(i < 256 ? i + 1 : ((i - 256) << 7) + 1);
    t[i] = static_cast<uint16_t>(DistBits(sym) | sym << 8);
  }
  return t;
}();
Candidate MakeCandidate(uint32_t d) {
  const uint32_t x = d - 1;
  return kCodeAndCost[x < 256 ? x : 256 + (x >> 7)] | d << 16;
}
uint32_t DistanceOf(Candidate c) { return c >> 16; }
int SymOf(Candidate c) { return static_cast<int>((c >> 8) & 0xFF); }
int32_t CostOf(Candidate c) { return static_cast<int32_t>(c & 0xFF); }

}  // namespace

struct DeflateEncoder::Work {
  const uint8_t* data = nullptr;
  uint32_t n = 0;
  std::vector<uint32_t> head = std::vector<uint32_t>(1u << kHashBits, 0);
  // Added to the positions kept in head, so that those of earlier
  // segments read as empty without clearing the table.
  uint32_t base = 1;
  // The caller's layout distances.
  std::array<uint32_t, kMaxHints> hints{};
  size_t hintCount = 0;
  // The distances tried at every point: first the recentCount that
  // matched last, most recent first (a row that repeats one above it
  // breaks off and goes on at the same distance), then the layout's that
  // are not among them, triedCount in all; and the farthest of them. The
  // layout's are listed again when the recent ones change.
  std::array<Candidate, kRecent + kMaxHints> tried{};
  size_t recentCount = 0, triedCount = 0;
  uint32_t farthest = 0;
  // What a literal of this segment costs (LiteralBits), what a match of
  // each length saves against literals (before its distance's cost), and
  // the shortest match that saves more than each number of bits: a
  // candidate that cannot be as long is not measured.
  int32_t literalBits = 0;
  std::array<int32_t, kMaxMatch + 1> saved{};
  std::array<uint16_t, kMostSaved + 1> shortest{};
  // The segment's tokens: the first tokenCount of tokens, which only
  // grows, so that the parse writes them without a test of its room.
  std::vector<Token> tokens;
  size_t tokenCount = 0;
  // How often each symbol stands in them.
  std::array<uint32_t, kLitSyms> litFreq{};
  std::array<uint32_t, kDistSyms> distFreq{};

  void Start(std::span<const uint8_t> segment) {
    data = segment.data();
    n = static_cast<uint32_t>(segment.size());
    if (base > 0xFFFFFFFFu - n - 1) {
      std::fill(head.begin(), head.end(), 0);
      base = 1;
    }
    recentCount = 0;
    ListTried();
    const int32_t bits = static_cast<int32_t>(LiteralBits(segment));
    if (bits != literalBits) Weigh(bits);
    // A token at most for each byte.
    if (tokens.size() < n) tokens.resize(n);
    tokenCount = 0;
    litFreq.fill(0);
    distFreq.fill(0);
  }
  void End() { base += n + 1; }
  void Weigh(int32_t bits) {
    literalBits = bits;
    size_t t = 0;
    for (uint32_t l = 0; l <= kMaxMatch; ++l) {
      saved[l] = static_cast<int32_t>(l) * bits - kLenBits[l];
      if (l < kMinMatch) continue;
      for (; static_cast<int32_t>(t) < saved[l] && t < shortest.size(); ++t)
        shortest[t] = static_cast<uint16_t>(l);
    }
    for (; t < shortest.size(); ++t) shortest[t] = kMaxMatch + 1;
  }

  // c as the distance that matched last: each one before it moves one
  // place on, the last dropped when there are kRecent and c was not among
  // them. Done in the pass that looks for c, as moving them after was a
  // call to memmove at every match.
  void Remember(Candidate c) {
    Candidate carry = c;
    for (size_t k = 0; k < recentCount; ++k) {
      std::swap(carry, tried[k]);
      if (carry == c) return;
    }
    if (recentCount < kRecent) tried[recentCount++] = carry;
    ListTried();
  }
  void ListTried() {
    const auto recents =
        tried.begin() + static_cast<std::ptrdiff_t>(recentCount);
    triedCount = recentCount;
    farthest = 0;
    for (size_t i = 0; i < recentCount; ++i)
      farthest = std::max(farthest, DistanceOf(tried[i]));
    for (size_t i = 0; i < hintCount; ++i) {
      const Candidate c = MakeCandidate(hints[i]);
      if (std::find(tried.begin(), recents, c) == recents) {
        tried[triedCount++] = c;
        farthest = std::max(farthest, hints[i]);
      }
    }
  }

  // The match the parse takes at a point: after at literals (kAhead for
  // none, only literals up to the next point).
  struct Choice {
    uint32_t at, len;
    Candidate with;
  };
  Choice Around(uint32_t p) const;
  void Parse();
};

// The best match at each of the next kAhead positions, from the distances
// that matched last, the layout's and the last position in the table with
// p's hash, and of them the one that saves the most less its literals.
// Inlined into the parse, its one caller: no call at each point, and the
// choice does not go through memory.
[[gnu::always_inline]] inline DeflateEncoder::Work::Choice
DeflateEncoder::Work::Around(uint32_t p) const {
  const uint32_t avail = n - p;
  if (avail < kMinMatch) return {kAhead, 0, 0};
  // What each offset's best match saves, its length (0 for none) and its
  // distance; the most of what they save less their literals' cost, and
  // the first offset with it (kAhead for none, while it is 0).
  std::array<int32_t, kAhead> gain{};
  std::array<uint32_t, kAhead> length{};
  std::array<Candidate, kAhead> with{};
  int32_t score = 0;
  uint32_t pick = kAhead;
  const uint8_t* const a = data + p;
  const int32_t* const savedBy = saved.data();
  const uint16_t* const shortestFor = shortest.data();
  // The same for the best score.
  const uint16_t* shortestNow = shortestFor;
  // A match as long as one can be here ends the search.
  const uint32_t whole = std::min(kMaxMatch, avail);
  // The match candidate c gives at the first offset where it starts (bit
  // k of starts for offset k, as Starts) and can beat what is there.
  auto take = [&](const uint8_t* b, Candidate c, uint32_t starts)
      __attribute__((always_inline)) {
    const int32_t cost = CostOf(c);
    for (; starts != 0; starts &= starts - 1) {
      const uint32_t k = static_cast<uint32_t>(std::countr_zero(starts));
      const int32_t k2 = static_cast<int32_t>(k) * kSkipBits;
      const uint32_t limit = std::min(avail - k, kMaxMatch);
      // Shorter than need, it beats neither the match here nor the best
      // score; its last eight bytes (or the last) tell it will not be.
      const uint32_t need = shortestFor[std::max(gain[k], score + k2) + cost];
      if (need > limit) continue;
      if (need >= 8 ? Load64(a + k + need - 8) != Load64(b + k + need - 8)
                    : a[k + need - 1] != b[k + need - 1])
        continue;
      const uint32_t len = MatchLength(a + k, b + k, limit);
      const int32_t g = savedBy[len] - cost;
      if (g > gain[k]) {
        gain[k] = g;
        length[k] = len;
        with[k] = c;
        // A match after k literals against the match here: each literal
        // skipped over costs what a rare one does more than a typical one.
        const int32_t s = g - k2;
        if (s > score || (s == score && k < pick && pick < kAhead)) {
          score = s;
          pick = k;
          shortestNow = shortestFor + s;
        }
      }
      // The offsets after k lie inside this match (it is at least four
      // bytes long), where the same distance saves less.
      return;
    }
  };
  // Near the start only the distances that stay inside the data.
  const bool near = p < farthest;
  const Candidate* const end = tried.data() + triedCount;
  // Made twice: for the points far from both ends of the data (farther
  // than the longest match from its end), nearly all of them, without the
  // tests for either at each candidate.
  auto search = [&](auto inside) {
    constexpr bool kInside = decltype(inside)::value;
    // Whether to go on after trying c. Inlined by force, as is take: the
    // compiler, left to choose, made a call of one or the other as the
    // tests here grew.
    auto attempt = [&](Candidate c) __attribute__((always_inline)) {
      const uint8_t* const b = a - DistanceOf(c);
      // Any match of c that beats the best score, at whichever offset,
      // covers the bytes from kAhead - 1 to need (the shortest that beats
      // it at the first). Most candidates differ in one of a few tests of
      // them and are not measured: of the eight bytes before need, the
      // eight before those, the middle, the first and a quarter on, as
      // far as need reaches; for short ones, of those below need among the
      // first eight (or near the end, the last four or the last).
      const uint32_t need = shortestNow[CostOf(c)];
      // Far from the end, the bytes to need are there to read, and one
      // that no match beats only fails the tests below.
      if (!kInside && need > whole) return true;
      auto differ = [&](uint32_t at) __attribute__((always_inline)) {
        return Load64(a + at) ^ Load64(b + at);
      };
      if (need >= 8 + kAhead) {
        // All five tests, and one branch on them: taken one by one, each
        // was a branch the processor often guessed wrong. Where need is
        // short, the places are kept from kAhead - 1 to need - 8.
        const uint32_t middle = (need + kAhead) / 2 - 4;
        const uint32_t quarter =
            (std::max(need, kAhead + 12) + 3 * kAhead) / 4 - 4;
        if ((differ(need - 8) | differ(std::max(need, kAhead + 15) - 16) |
             differ(middle) | differ(kAhead - 1) | differ(quarter)) != 0)
          return true;
      } else if (kInside) {
        // Far from the end, eight bytes are there to read: all those below
        // need tested at once.
        if ((differ(kAhead - 1) & kBelowNeed[need]) != 0) return true;
      } else if (need >= 4 + kAhead - 1) {
        if (Load32(a + need - 4) != Load32(b + need - 4)) return true;
      } else if (need >= kAhead && a[need - 1] != b[need - 1]) {
        return true;
      }
      const uint32_t starts = kInside ? WideStarts(a, b) : Starts(a, b, avail);
      if (starts != 0) take(b, c, starts);
      return length[0] < whole;
    };
    for (const Candidate* c = tried.data(); c != end; ++c)
      if ((kInside || DistanceOf(*c) <= p) && !attempt(*c)) return;
    // And the last position whose first bytes hashed as p's do.
    const uint32_t v = head[Hash(a)];
    if (v >= base && p - (v - base) <= kWindow)
      attempt(MakeCandidate(p - (v - base)));
  };
  if (!near && avail > kMaxMatch)
    search(std::true_type{});
  else
    search(std::false_type{});
  if (pick == kAhead) return {kAhead, 0, 0};
  return {pick, length[pick], with[pick]};
}

void DeflateEncoder::Work::Parse() {
  // The work's fields in locals, which the stores to the tables and the
  // tokens cannot alias.
  const uint8_t* const bytes = data;
  const uint32_t size = n;
  uint32_t* const table = head.data();
  const uint32_t at = base;
  Token* out = tokens.data();
  // Puts q into the table, when it has the bytes its hash reads.
  auto insert = [&](uint32_t q) {
    if (size - q >= kMinMatch) table[Hash(bytes + q)] = at + q;
  };
  uint32_t p = 0;
  while (p < size) {
    const Choice m = Around(p);
    // Nothing worth a match: the literals up to the next point.
    const uint32_t lits = std::min(m.at, size - p);
    for (uint32_t k = 0; k < lits; ++k) {
      insert(p + k);
      *out++ = bytes[p + k];
      ++litFreq[bytes[p + k]];
    }
    p += lits;
    if (m.at == kAhead) continue;
    const int sym = SymOf(m.with);
    *out++ = MatchToken(m.len, DistanceOf(m.with), sym);
    ++litFreq[257 + kLenSym[m.len]];
    ++distFreq[sym];
    Remember(m.with);
    insert(p);
    p += m.len;
  }
  tokenCount = static_cast<size_t>(out - tokens.data());
}

namespace {

// A block's codes and its size in bits written each way.
struct BlockPlan {
  std::array<uint32_t, kLitSyms> litFreq{};
  std::array<uint32_t, kDistSyms> distFreq{};
  std::array<uint8_t, kLitSyms> litLen{};
  std::array<uint8_t, kDistSyms> distLen{};
  std::array<uint8_t, kClSyms> clLen{};
  // The code lengths run-length coded: symbol | extra bits' value << 5.
  std::array<uint16_t, kLitSyms + kDistSyms> rle{};
  int rleCount = 0, hlit = 0, hdist = 0, hclen = 0;
  uint64_t dynamicBits = 0, fixedBits = 0, storedBits = 0;
};

constexpr std::array<uint8_t, 288> kFixedLitLen = [] {
  std::array<uint8_t, 288> l{};
  for (size_t s = 0; s < 288; ++s)
    l[s] = s < 144 ? 8 : s < 256 ? 9 : s < 280 ? 7 : 8;
  return l;
}();

// The plan of a block of bytes whose tokens have these counts of symbols.
void PlanBlock(const std::array<uint32_t, kLitSyms>& litFreq,
               const std::array<uint32_t, kDistSyms>& distFreq, uint64_t bytes,
               BlockPlan& b) {
  b.litFreq = litFreq;
  b.distFreq = distFreq;
  b.litFreq[256] = 1;
  uint64_t extra = 0;
  for (int s = 0; s < 29; ++s)
    extra += uint64_t{b.litFreq[257 + s]} * kLenExtra[s];
  for (int s = 0; s < kDistSyms; ++s)
    extra += uint64_t{b.distFreq[s]} * kDistExtra[s];

  BuildLengths(b.litFreq.data(), kLitSyms, 15, b.litLen.data());
  BuildLengths(b.distFreq.data(), kDistSyms, 15, b.distLen.data());
  b.hlit = kLitSyms;
  b.hdist = kDistSyms;
  while (b.hlit > 257 && b.litLen[b.hlit - 1] == 0) --b.hlit;
  while (b.hdist > 1 && b.distLen[b.hdist - 1] == 0) --b.hdist;

  std::array<uint8_t, kLitSyms + kDistSyms> all{};
  std::copy_n(b.litLen.begin(), b.hlit, all.begin());
  std::copy_n(b.distLen.begin(), b.hdist, all.begin() + b.hlit);
  const int total = b.hlit + b.hdist;
  std::array<uint32_t, kClSyms> clFreq{};
  b.rleCount = 0;
  auto emit = [&](int sym, int value) {
    b.rle[b.rleCount++] = static_cast<uint16_t>(sym | (value << 5));
    ++clFreq[sym];
  };
  for (int i = 0; i < total;) {
    const uint8_t v = all[i];
    int run = 1;
    while (i + run < total && all[i + run] == v) ++run;
    i += run;
    if (v == 0) {
      while (run >= 11) {
        const int r = std::min(run, 138);
        emit(18, r - 11);
        run -= r;
      }
      if (run >= 3) {
        emit(17, run - 3);
        run = 0;
      }
    } else {
      emit(v, 0);
      --run;
      while (run >= 3) {
        const int r = std::min(run, 6);
        emit(16, r - 3);
        run -= r;
      }
    }
    for (; run > 0; --run) emit(v, 0);
  }
  BuildLengths(clFreq.data(), kClSyms, 7, b.clLen.data());
  b.hclen = kClSyms;
  while (b.hclen > 4 && b.clLen[kClOrder[b.hclen - 1]] == 0) --b.hclen;

  uint64_t bits = 3 + 5 + 5 + 4 + 3 * static_cast<uint64_t>(b.hclen) +
                  2 * uint64_t{clFreq[16]} + 3 * uint64_t{clFreq[17]} +
                  7 * uint64_t{clFreq[18]} + extra;
  for (int s = 0; s < kClSyms; ++s) bits += uint64_t{clFreq[s]} * b.clLen[s];
  uint64_t fixed = 3 + extra;
  for (int s = 0; s < kLitSyms; ++s) {
    bits += uint64_t{b.litFreq[s]} * b.litLen[s];
    fixed += uint64_t{b.litFreq[s]} * kFixedLitLen[s];
  }
  for (int s = 0; s < kDistSyms; ++s) {
    bits += uint64_t{b.distFreq[s]} * b.distLen[s];
    fixed += uint64_t{b.distFreq[s]} * 5;
  }
  b.dynamicBits = bits;
  b.fixedBits = fixed;
  const uint64_t pieces = std::max<uint64_t>(1, (bytes + 65534) / 65535);
  // Each piece its header, padding to a byte at worst, and LEN and NLEN.
  b.storedBits = pieces * (3 + 7 + 32) + 8 * bytes;
}

void PutTokens(std::span<const Token> toks, const uint8_t* litLen,
               const uint16_t* litCode, const uint8_t* distLen,
               const uint16_t* distCode, BitWriter& writer) {
  // Each length's code with its extra bits, and each distance code's with
  // its base: looked up once a match, worked out once a block.
  struct Code {
    uint32_t bits;
    int n;
  };
  struct DistCode {
    uint16_t code, base;
    uint8_t len, n;
  };
  // A code without extra bits has its base exactly.
  std::array<Code, kMaxMatch + 1> lens;
  for (uint32_t l = 3; l <= kMaxMatch; ++l) {
    const int ls = kLenSym[l];
    lens[l] = {litCode[257 + ls] | (l - kLenBase[ls]) << litLen[257 + ls],
               litLen[257 + ls] + kLenExtra[ls]};
  }
  std::array<DistCode, kDistSyms> dists;
  for (int ds = 0; ds < kDistSyms; ++ds)
    dists[ds] = {distCode[ds], kDistBase[ds], distLen[ds],
                 static_cast<uint8_t>(distLen[ds] + kDistExtra[ds])};
  // The bits of a token added and then, with no test, eight bytes stored
  // and the whole ones among them passed: testing for a full word after
  // each code was a branch the processor often guessed wrong. Fewer than
  // eight bits wait, and a token adds at most 48 (a match's codes, 20 and
  // 28 with their extra bits); the writer's room has 16 bytes to spare.
  BitWriter::Run w = writer.Begin();
  uint8_t* at = w.at;
  uint64_t acc = w.acc;
  int count = w.count;
  auto flush = [&] {
    std::memcpy(at, &acc, 8);
    at += count >> 3;
    acc >>= count & 56;
    count &= 7;
  };
  flush();
  for (const Token t : toks) {
    if (t < 256) {
      acc |= uint64_t{litCode[t]} << count;
      count += litLen[t];
    } else {
      const Code& l = lens[(t >> 16) & 0x1FF];
      acc |= uint64_t{l.bits} << count;
      count += l.n;
      const DistCode& d = dists[t >> 25];
      acc |= uint64_t{d.code | ((t & 0xFFFF) - d.base) << d.len} << count;
      count += d.n;
    }
    flush();
  }
  w = {at, acc, count};
  w.Put(litCode[256], litLen[256]);
  writer.End(w);
}

// The block the cheapest way its plan found.
void WriteBlock(std::span<const Token> toks, std::span<const uint8_t> bytes,
                bool final, const BlockPlan& b, BitWriter& w) {
  const uint32_t last = final ? 1 : 0;
  if (b.storedBits <= b.fixedBits && b.storedBits <= b.dynamicBits) {
    w.Reserve(b.storedBits + 8);
    do {
      const size_t n = std::min<size_t>(bytes.size(), 65535);
      w.Put(n == bytes.size() ? last : 0, 3);
      w.Align();
      w.Put(static_cast<uint32_t>(n), 16);
      w.Put(static_cast<uint32_t>(n) ^ 0xFFFF, 16);
      w.Bytes(bytes.data(), n);
      bytes = bytes.subspan(n);
    } while (!bytes.empty());
    return;
  }
  std::array<uint16_t, 288> litCode{};
  std::array<uint16_t, kDistSyms> distCode{};
  if (b.fixedBits <= b.dynamicBits) {
    w.Reserve(b.fixedBits);
    static constexpr std::array<uint8_t, kDistSyms> kFixedDist = [] {
      std::array<uint8_t, kDistSyms> l{};
      l.fill(5);
      return l;
    }();
    BuildCodes(kFixedLitLen.data(), 288, litCode.data());
    BuildCodes(kFixedDist.data(), kDistSyms, distCode.data());
    w.Put(last | (1 << 1), 3);
    PutTokens(toks, kFixedLitLen.data(), litCode.data(), kFixedDist.data(),
              distCode.data(), w);
    return;
  }
  w.Reserve(b.dynamicBits);
  w.Put(last | (2 << 1), 3);
  w.Put(static_cast<uint32_t>(b.hlit - 257), 5);
  w.Put(static_cast<uint32_t>(b.hdist - 1), 5);
  w.Put(static_cast<uint32_t>(b.hclen - 4), 4);
  for (int i = 0; i < b.hclen; ++i) w.Put(b.clLen[kClOrder[i]], 3);
  std::array<uint16_t, kClSyms> clCode{};
  BuildCodes(b.clLen.data(), kClSyms, clCode.data());
  static constexpr std::array<uint8_t, 20> kRepeatBits = [] {
    std::array<uint8_t, 20> r{};
    r[16] = 2;
    r[17] = 3;
    r[18] = 7;
    return r;
  }();
  for (int i = 0; i < b.rleCount; ++i) {
    const int sym = b.rle[i] & 31;
    w.Put(clCode[sym], b.clLen[sym]);
    if (kRepeatBits[sym] > 0) w.Put(b.rle[i] >> 5, kRepeatBits[sym]);
  }
  BuildCodes(b.litLen.data(), kLitSyms, litCode.data());
  BuildCodes(b.distLen.data(), kDistSyms, distCode.data());
  PutTokens(toks, b.litLen.data(), litCode.data(), b.distLen.data(),
            distCode.data(), w);
}

}  // namespace

DeflateEncoder::DeflateEncoder() : work_(std::make_unique<Work>()) {}
DeflateEncoder::~DeflateEncoder() = default;

void DeflateEncoder::Compress(std::span<const uint8_t> data,
                              std::vector<uint8_t>& out,
                              std::span<const uint32_t> distances) {
  Work& k = *work_;
  k.hintCount = 0;
  for (const uint32_t d : distances)
    if (d > 0 && d <= kWindow && k.hintCount < kMaxHints)
      k.hints[k.hintCount++] = d;
  // 32K window, deflate; no dictionary; the check bits that make it a
  // multiple of 31.
  out.push_back(0x78);
  out.push_back(0x01);
  BitWriter w(out);
  BlockPlan plan;
  size_t at = 0;
  do {
    const std::span<const uint8_t> segment =
        data.subspan(at, std::min(kSegment, data.size() - at));
    at += segment.size();
    k.Start(segment);
    k.Parse();
    k.End();
    PlanBlock(k.litFreq, k.distFreq, segment.size(), plan);
    WriteBlock(std::span(k.tokens).first(k.tokenCount), segment,
               at == data.size(), plan, w);
  } while (at < data.size());
  w.Finish();
  AppendBe32(out, Adler32(data));
}

}  // namespace vokra
