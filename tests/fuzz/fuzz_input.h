// Decodes the fuzzer's bytes, front to back, into the numbers the spline
// operations take. Reads past the end give zero bytes, so every input,
// however short, decodes to something.
//
// Numbers are biased towards the values that break curve code: zero, signed
// zero, NaN, infinities, +-1e30, the float extremes, parameters right at the
// edge of a curve's domain and indices right at the end of a polygon.
#ifndef TESTS_FUZZ_FUZZ_INPUT_H
#define TESTS_FUZZ_FUZZ_INPUT_H

#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

class FuzzInput {
 public:
  FuzzInput(const uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  bool Done() const { return pos_ >= size_; }

  uint8_t Byte() { return pos_ < size_ ? data_[pos_++] : 0; }

  uint16_t Word() {
    const uint16_t low = Byte();
    return static_cast<uint16_t>(low | (Byte() << 8));
  }

  uint32_t Bits32() {
    const uint32_t low = Word();
    return low | (static_cast<uint32_t>(Word()) << 16);
  }

  // A coordinate or a tolerance.
  float Value() {
    static const float kSpecial[] = {0.0f,   -0.0f,   1.0f,     -1.0f,      0.5f,    0.25f,
                                     100.0f, -100.0f, 1e30f,    -1e30f,     kInf,    -kInf,
                                     kNaN,   FLT_MAX, -FLT_MAX, kDenormMin, FLT_MIN, 1e-30f,
                                     3e38f,  -3e38f,  65535.0f, 1e-7f,      200.0f,  600.0f};
    const uint8_t kind = Byte();
    switch (kind % 4) {
      case 0:
        return kSpecial[Byte() % (sizeof kSpecial / sizeof kSpecial[0])];
      case 1:  // small numbers with a few fraction bits
        return static_cast<float>(static_cast<int8_t>(Byte())) +
               static_cast<float>(kind >> 2) / 64.0f;
      case 2:
        return static_cast<float>(static_cast<int16_t>(Word())) / 8.0f;
      default:
        return FromBits(Bits32());
    }
  }

  // A curve parameter for a polygon of `count` points.
  float Parameter(std::size_t count) {
    static const float kSpecial[] = {0.0f,       -0.0f,       -1.0f,         -1e-30f,       kNaN,
                                     kInf,       -kInf,       2147483648.0f, 2147483520.0f, 1e30f,
                                     kDenormMin, 16777216.0f, 4294967296.0f, 0.999f,        1.0f,
                                     65532.0f,   65535.0f,    -kDenormMin};
    const float last = static_cast<float>(count) - 3.0f;  // exact: count < 2^24
    switch (Byte() % 6) {
      case 0:
        return kSpecial[Byte() % (sizeof kSpecial / sizeof kSpecial[0])];
      case 1:  // the first parameter past an open curve's end
        return last;
      case 2:  // the last parameter before it
        return std::nextafter(last, 0.0f);
      case 3:
        return static_cast<float>(Byte()) / 16.0f;
      case 4:
        return static_cast<float>(Word()) / 256.0f;
      default:
        return FromBits(Bits32());
    }
  }

  // A point index for a polygon of `count` points (count <= 65535).
  uint16_t Index(std::size_t count) {
    switch (Byte() % 4) {
      case 0:  // one past the end
        return static_cast<uint16_t>(count);
      case 1:  // the last point, or 65535 on an empty polygon
        return static_cast<uint16_t>(count - 1);
      case 2:
        return static_cast<uint16_t>(Word() % (count + 1));
      default:
        return Word();
    }
  }

 private:
  static constexpr float kInf = std::numeric_limits<float>::infinity();
  static constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
  static constexpr float kDenormMin = std::numeric_limits<float>::denorm_min();

  static float FromBits(uint32_t bits) {
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
  }

  const uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

#endif
