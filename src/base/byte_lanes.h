// Sixteen bytes at a time in the compiler's portable vectors, which are
// SSE2 on x86-64: the clips' loops run over every pixel of every frame.
#pragma once

#include <cstdint>
#include <cstring>

namespace vokra {

using ByteLanes = uint8_t __attribute__((vector_size(16)));

inline ByteLanes LoadLanes(const uint8_t* p) {
  ByteLanes v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// Bit k set where byte k of x and y agree.
inline uint32_t AgreeMask(ByteLanes x, ByteLanes y) {
#if defined(__SSE2__)
  using Chars = char __attribute__((vector_size(16)));
  return static_cast<uint32_t>(
      __builtin_ia32_pmovmskb128(reinterpret_cast<Chars>(x == y)));
#else
  uint32_t m = 0;
  for (int k = 0; k < 16; ++k) m |= static_cast<uint32_t>(x[k] == y[k]) << k;
  return m;
#endif
}

// The sum of the sixteen bytes.
inline uint32_t SumLanes(ByteLanes v) {
#if defined(__SSE2__)
  using Longs = long long __attribute__((vector_size(16)));
  using Chars = char __attribute__((vector_size(16)));
  const Longs sums =
      __builtin_ia32_psadbw128(reinterpret_cast<Chars>(v), Chars{});
  return static_cast<uint32_t>(sums[0] + sums[1]);
#else
  uint32_t sum = 0;
  for (int k = 0; k < 16; ++k) sum += v[k];
  return sum;
#endif
}

}  // namespace vokra
