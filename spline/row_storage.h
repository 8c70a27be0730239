// Building and releasing the row arrays a CubicBspline owns: an array of
// row pointers, each row its own heap block of d floats.
#ifndef SPLINE_ROW_STORAGE_H
#define SPLINE_ROW_STORAGE_H

#include <cstdint>

namespace row_storage {

// Releases rows[0 .. count-1] and then the array itself.
inline void Free_Rows(float** rows, uint32_t count) {
  for (uint32_t i = 0; i < count; i++) delete[] rows[i];
  delete[] rows;
}

// A row array under construction, filled in index order. Until Release()
// it owns everything built so far, so an allocation failure part-way
// (std::bad_alloc) frees the partial array and leaks nothing.
class Rows {
 public:
  Rows(uint16_t d, uint32_t count)
      : d_(d), built_(0), rows_(count > 0 ? new float*[count] : nullptr) {}
  ~Rows() {
    if (rows_ != nullptr) Free_Rows(rows_, built_);
  }
  Rows(const Rows&) = delete;
  Rows& operator=(const Rows&) = delete;

  // Allocates the next row of d floats and returns it for filling.
  float* Next() {
    float* row = new float[d_];
    rows_[built_++] = row;
    return row;
  }
  // Hands the finished array over to the caller.
  float** Release() {
    float** rows = rows_;
    rows_ = nullptr;
    return rows;
  }

 private:
  uint16_t d_;
  uint32_t built_;
  float** rows_;
};

// A deep copy of count rows of d floats; null when count is 0.
inline float** Copy_Rows(uint16_t d, uint16_t count, float* const* source) {
  Rows copy(d, count);
  for (uint16_t i = 0; i < count; i++) {
    float* row = copy.Next();
    for (uint16_t j = 0; j < d; j++) row[j] = source[i][j];
  }
  return copy.Release();
}

}  // namespace row_storage

#endif
