#include "formats/deflate_encoder.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "base/big_endian.h"

namespace vokra {

namespace {

constexpr uint32_t kMaxMatch = 258;
constexpr uint32_t kWindow = 32768;
constexpr int kHashBits = 14;
// Candidates a position looks at in its chain, after the distances that
// matched last.
constexpr int kMaxChain = 8;
// Positions inside a match put in the table: one in so many. A picture's
// repeats are found again from fewer of them, and the chains stay short.
constexpr uint32_t kInsertStep = 16;
// A match shorter than this is held back one byte to see whether the next
// byte starts a better one.
constexpr uint32_t kLazyBelow = 32;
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

int DistSym(uint32_t d) {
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
// Sixteen bytes at a time in the compiler's portable vectors (SSE2 on
// x86-64): most matches of a tiled picture run for hundreds of bytes.
using Lanes = uint8_t __attribute__((vector_size(16)));
using Halves = uint64_t __attribute__((vector_size(16)));

// How far a and b agree, up to max bytes.
uint32_t MatchLength(const uint8_t* a, const uint8_t* b, uint32_t max) {
  uint32_t n = 0;
  while (n + 16 <= max) {
    Lanes x, y;
    std::memcpy(&x, a + n, 16);
    std::memcpy(&y, b + n, 16);
    const Halves d = reinterpret_cast<Halves>(x ^ y);
    if (d[0] != 0)
      return n + static_cast<uint32_t>(std::countr_zero(d[0]) >> 3);
    if (d[1] != 0)
      return n + 8 + static_cast<uint32_t>(std::countr_zero(d[1]) >> 3);
    n += 16;
  }
  while (n < max && a[n] == b[n]) ++n;
  return n;
}

uint32_t Hash(const uint8_t* p) {
  return (Load32(p) * 2654435761u) >> (32 - kHashBits);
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
    uint32_t c = next[l]++, r = 0;
    for (int k = 0; k < l; ++k, c >>= 1) r = (r << 1) | (c & 1);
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
  void Put(uint32_t bits, int n) {
    acc_ |= static_cast<uint64_t>(bits) << count_;
    count_ += n;
    if (count_ >= 32) {
      const uint32_t low = static_cast<uint32_t>(acc_);
      std::memcpy(out_.data() + at_, &low, 4);
      at_ += 4;
      acc_ >>= 32;
      count_ -= 32;
    }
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

// A match is (length << 16) | distance; anything below 256 a literal.
using Token = uint32_t;
constexpr Token MatchToken(uint32_t len, uint32_t dist) {
  return (len << 16) | dist;
}

struct Match {
  uint32_t len = 0, dist = 0;
};

// Bits a literal costs on average, and a match's length and distance as a
// typical code of these pictures spends on them: the parse weighs a match
// by the literals it saves.
constexpr int64_t kLiteralBits = 6, kRareLiteralBits = 8;

int64_t MatchBits(const Match& m) {
  const int ls = kLenSym[m.len], ds = DistSym(m.dist);
  return (ls < 8 ? 6 : 7) + kLenExtra[ls] + 6 + kDistExtra[ds];
}

int64_t Gain(const Match& m) {
  return static_cast<int64_t>(m.len) * kLiteralBits - MatchBits(m);
}

}  // namespace

struct DeflateEncoder::Work {
  const uint8_t* data = nullptr;
  uint32_t n = 0;
  std::vector<uint32_t> head = std::vector<uint32_t>(1u << kHashBits, 0);
  std::vector<uint32_t> prev;
  // Added to the positions kept in head and prev, so that those of earlier
  // segments read as empty without clearing the table.
  uint32_t base = 1;
  // Distances that matched last, most recent first, tried before the
  // chain's: a row that repeats one above it breaks off and goes on at the
  // same distance.
  std::array<uint32_t, 4> recent{};
  std::vector<Token> tokens;

  void Start(std::span<const uint8_t> segment) {
    data = segment.data();
    n = static_cast<uint32_t>(segment.size());
    if (base > 0xFFFFFFFFu - n - 1) {
      std::fill(head.begin(), head.end(), 0);
      base = 1;
    }
    if (prev.size() < n) prev.resize(n);
    recent.fill(0);
    tokens.clear();
  }
  void End() { base += n + 1; }

  void Insert(uint32_t p) {
    const uint32_t h = Hash(data + p);
    prev[p] = head[h];
    head[h] = base + p;
  }

  void Remember(uint32_t d) {
    size_t k = 0;
    while (k + 1 < recent.size() && recent[k] != d) ++k;
    for (; k > 0; --k) recent[k] = recent[k - 1];
    recent[0] = d;
  }

  // The match at p that saves the most bits, or none (length 0); p goes
  // into the table.
  Match Best(uint32_t p) {
    Match best;
    if (n - p < 4) return best;
    const uint8_t* cur = data + p;
    const uint32_t max = std::min(kMaxMatch, n - p);
    int64_t bestGain = 0;
    auto consider = [&](uint32_t len, uint32_t d) {
      const Match m{len, d};
      const int64_t g = Gain(m);
      if (g > bestGain) {
        bestGain = g;
        best = m;
      }
    };
    uint32_t longest = 3;
    for (const uint32_t d : recent) {
      if (d == 0 || d > p || Load32(cur) != Load32(cur - d)) continue;
      const uint32_t len = MatchLength(cur, cur - d, max);
      consider(len, d);
      longest = std::max(longest, len);
    }
    const uint32_t h = Hash(cur);
    uint32_t v = head[h];
    head[h] = base + p;
    prev[p] = v;
    for (int depth = kMaxChain; v >= base && depth > 0 && longest < max;
         --depth) {
      const uint32_t c = v - base;
      const uint32_t d = p - c;
      if (d > kWindow) break;
      if (data[c + longest] == cur[longest]) {
        const uint32_t len = MatchLength(cur, data + c, max);
        if (len > longest) {
          longest = len;
          consider(len, d);
        }
      }
      v = prev[c];
    }
    return best;
  }

  void Parse();
};

void DeflateEncoder::Work::Parse() {
  uint32_t p = 0;
  Match m = Best(0);
  while (p < n) {
    if (m.len == 0) {
      tokens.push_back(data[p]);
      ++p;
      if (p < n) m = Best(p);
      continue;
    }
    if (m.len < kLazyBelow && p + 1 < n) {
      // A literal and the next byte's match against this match.
      const Match next = Best(p + 1);
      if (next.len > 0 &&
          Gain(next) + kLiteralBits - kRareLiteralBits > Gain(m)) {
        tokens.push_back(data[p]);
        ++p;
        m = next;
        continue;
      }
    }
    tokens.push_back(MatchToken(m.len, m.dist));
    Remember(m.dist);
    const uint32_t end = std::min(p + m.len, n - 3);
    for (uint32_t q = p + 2; q < end; q += kInsertStep) Insert(q);
    p += m.len;
    if (p < n) m = Best(p);
  }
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

void PlanBlock(std::span<const Token> toks, uint64_t bytes, BlockPlan& b) {
  b.litFreq.fill(0);
  b.distFreq.fill(0);
  for (const Token t : toks) {
    if (t < 256) {
      ++b.litFreq[t];
    } else {
      ++b.litFreq[257 + kLenSym[t >> 16]];
      ++b.distFreq[DistSym(t & 0xFFFF)];
    }
  }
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
               const uint16_t* distCode, BitWriter& w) {
  for (const Token t : toks) {
    if (t < 256) {
      w.Put(litCode[t], litLen[t]);
      continue;
    }
    const uint32_t len = t >> 16, dist = t & 0xFFFF;
    const int ls = kLenSym[len];
    w.Put(litCode[257 + ls], litLen[257 + ls]);
    if (kLenExtra[ls] > 0) w.Put(len - kLenBase[ls], kLenExtra[ls]);
    const int ds = DistSym(dist);
    w.Put(distCode[ds], distLen[ds]);
    if (kDistExtra[ds] > 0) w.Put(dist - kDistBase[ds], kDistExtra[ds]);
  }
  w.Put(litCode[256], litLen[256]);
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
                              std::vector<uint8_t>& out) {
  Work& k = *work_;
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
    PlanBlock(k.tokens, segment.size(), plan);
    WriteBlock(k.tokens, segment, at == data.size(), plan, w);
  } while (at < data.size());
  w.Finish();
  uint32_t check = static_cast<uint32_t>(adler32(0, nullptr, 0));
  for (at = 0; at < data.size(); at += kSegment) {
    const size_t n = std::min(kSegment, data.size() - at);
    check = static_cast<uint32_t>(
        adler32(check, data.data() + at, static_cast<uInt>(n)));
  }
  AppendBe32(out, check);
}

}  // namespace vokra
