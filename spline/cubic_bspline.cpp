// Storage and editing of the control polygon.
#include <bspline/cubic_bspline.h>

#include <memory>

#include "row_storage.h"

CubicBspline::CubicBspline(uint16_t dimension, bool closed)
    : d(dimension), n(0), c(nullptr), loop(closed) {}

CubicBspline::CubicBspline(uint16_t dimension, uint16_t count, float** rows, bool closed)
    : d(dimension), n(count), c(nullptr), loop(closed) {
  Copy_Controls(rows);
}

CubicBspline::CubicBspline(const CubicBspline& other)
    : d(other.d), n(other.n), c(nullptr), loop(other.loop) {
  Copy_Controls(other.c);
}

CubicBspline::~CubicBspline() { Free_Controls(); }

CubicBspline& CubicBspline::operator=(const CubicBspline& other) {
  if (this == &other) return *this;
  Replace_Rows(row_storage::Copy_Rows(other.d, other.n, other.c), other.n, other.d, other.loop);
  return *this;
}

void CubicBspline::C(uint16_t i, float* out) const {
  if (i >= n) throw new GenericException("CubicBspline::C - Index out of range");
  const float* row = c[i];
  for (uint16_t j = 0; j < d; j++) out[j] = row[j];
}

void CubicBspline::Set_Control(const float* p, uint16_t i) {
  if (i >= n) throw new GenericException("CubicBspline::Set_Control - Posn out of range");
  float* row = c[i];
  for (uint16_t j = 0; j < d; j++) row[j] = p[j];
}

void CubicBspline::Append_Control(const float* p) {
  if (n >= kMaxControls) {
    throw new GenericException("CubicBspline::Append_Control - Too many control points");
  }
  // Both allocations come first, so a failure leaves the polygon as it was.
  std::unique_ptr<float[]> row(new float[d]);
  float** grown = new float*[n + 1];
  // The array grows to exactly n + 1 entries; rows move by pointer only.
  for (uint16_t i = 0; i < n; i++) grown[i] = c[i];
  for (uint16_t j = 0; j < d; j++) row[j] = p[j];
  grown[n] = row.release();
  delete[] c;  // the old array only: its rows now belong to the new one
  c = grown;
  n = n + 1;
}

void CubicBspline::Delete_Control(uint16_t i) {
  if (i >= n) throw new GenericException("CubicBspline::Delete_Control - Posn out of range");
  delete[] c[i];
  for (uint16_t k = i; k + 1 < n; k++) c[k] = c[k + 1];
  n = n - 1;  // the array keeps its spare last entry until it is next replaced
}

void CubicBspline::Free_Controls() {
  if (c == nullptr) return;
  row_storage::Free_Rows(c, n);
  c = nullptr;
  n = 0;  // no count may outlive the rows it counts
}

void CubicBspline::Replace_Rows(float** rows, uint16_t count, uint16_t dimension, bool closed) {
  Free_Controls();
  d = dimension;
  n = count;
  c = rows;
  loop = closed;
}

void CubicBspline::Copy_Controls(float** rows) {
  const uint16_t count = n;
  float** copy = row_storage::Copy_Rows(d, count, rows);
  Free_Controls();
  c = copy;
  n = count;
}
