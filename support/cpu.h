#pragma once
// What the processor this runs on offers beyond the build's baseline, asked
// once. Kernels with a faster form for a feature pick it at run time; every
// form gives the same bytes, so frames are the same on every machine.

namespace support {

inline bool cpu_has_avx2() {
#if defined(__x86_64__) || defined(__i386__)
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
#else
  return false;
#endif
}

}  // namespace support
