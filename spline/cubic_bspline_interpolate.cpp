// Curves through given points: the control polygon whose curve passes
// through point i at t = i, periodic when closed and with natural ends when
// open. Each coordinate is one tridiagonal solve in double, by elimination
// without pivoting, which the system's strict diagonal dominance (4 against
// 1 + 1) makes stable. Vectors are made at their size and never grown in
// place: that code is out of line, and the shared library would export it.
#include <cstddef>
#include <vector>

#include <bspline/cubic_bspline.h>
#include "float_arithmetic_check.h"
#include "row_storage.h"

namespace {

// Solves the tridiagonal system with 1 below and above the diagonal and
// `diagonal` on it, right-hand side `rhs`, in place (rhs becomes x). The
// elimination's pivots depend on the diagonal alone, so the caller computes
// them once for all coordinates (Pivots).
std::vector<double> Pivots(const std::vector<double>& diagonal) {
  std::vector<double> pivots(diagonal.size());
  for (size_t i = 0; i < diagonal.size(); i++) {
    pivots[i] = i == 0 ? diagonal[0] : diagonal[i] - 1.0 / pivots[i - 1];
  }
  return pivots;
}

void Solve(const std::vector<double>& pivots, std::vector<double>& rhs) {
  const size_t size = pivots.size();
  if (size == 0) return;
  rhs[0] = rhs[0] / pivots[0];
  for (size_t i = 1; i < size; i++) rhs[i] = (rhs[i] - rhs[i - 1]) / pivots[i];
  for (size_t i = size - 1; i-- > 0;) rhs[i] = rhs[i] - rhs[i + 1] / pivots[i];
}

// The periodic system R[i - 1] + 4 R[i] + R[i + 1] = 6 X[i] (indices modulo
// the count, at least 3), by Sherman-Morrison: the corner entries are moved
// into a rank-one correction u v^T with u = (gamma, 0, ..., 0, 1) and
// v = (1, 0, ..., 0, 1 / gamma), gamma = -4, leaving a plain tridiagonal
// matrix T; then R = y - z (v.y) / (1 + v.z) with T y = 6 X and T z = u.
class Periodic_Solver {
 public:
  explicit Periodic_Solver(size_t count) {
    std::vector<double> diagonal(count, 4.0);
    diagonal[0] = 4.0 - kGamma;
    diagonal[count - 1] = 4.0 - 1.0 / kGamma;
    pivots_ = Pivots(diagonal);
    z_ = std::vector<double>(count, 0.0);
    z_[0] = kGamma;
    z_[count - 1] = 1.0;
    Solve(pivots_, z_);
    denominator_ = 1.0 + z_[0] + z_[count - 1] / kGamma;
  }

  // x holds 6 X on entry and R on return.
  void Solve_In_Place(std::vector<double>& x) const {
    Solve(pivots_, x);
    const double factor = (x[0] + x[x.size() - 1] / kGamma) / denominator_;
    for (size_t i = 0; i < x.size(); i++) x[i] = x[i] - factor * z_[i];
  }

 private:
  static constexpr double kGamma = -4.0;
  std::vector<double> pivots_;
  std::vector<double> z_;
  double denominator_ = 1.0;
};

// The natural open system for the inner control points Q[2] .. Q[n - 1]
// (n - 2 of them): Q[i] + 4 Q[i + 1] + Q[i + 2] = 6 X[i] for i = 1 .. n - 2,
// with Q[1] = X[0] and Q[n] = X[n - 1] known, since a zero second
// derivative at the ends, Q[0] - 2 Q[1] + Q[2] = 0, turns the end equations
// into 6 Q[1] = 6 X[0] (and likewise at the other end).
class Natural_Solver {
 public:
  explicit Natural_Solver(size_t points) : pivots_(Pivots(std::vector<double>(points - 2, 4.0))) {}

  // From the points X of one coordinate, the n + 2 control points Q.
  void Solve_Column(const std::vector<double>& X, std::vector<double>& Q) const {
    const size_t n = X.size();
    std::vector<double> inner(n - 2);
    for (size_t r = 0; r < n - 2; r++) inner[r] = 6.0 * X[r + 1];
    if (n > 2) {
      inner[0] = inner[0] - X[0];
      inner[n - 3] = inner[n - 3] - X[n - 1];
    }
    Solve(pivots_, inner);
    Q = std::vector<double>(n + 2, 0.0);
    Q[1] = X[0];
    Q[n] = X[n - 1];
    for (size_t r = 0; r < n - 2; r++) Q[r + 2] = inner[r];
    Q[0] = 2.0 * Q[1] - Q[2];
    Q[n + 1] = 2.0 * Q[n] - Q[n - 1];
  }

 private:
  std::vector<double> pivots_;
};

}  // namespace

void CubicBspline::Interpolate(CubicBspline& target) const {
  const size_t count = n;
  if (count < (loop ? 3u : 2u)) {
    throw new GenericException("CubicBspline::Interpolate - Too few points");
  }
  if (!loop && count > kMaxInterpolatedOpen) {
    throw new GenericException("CubicBspline::Interpolate - Too many points");
  }
  const size_t controls = loop ? count : count + 2;
  std::vector<float> result(controls * d);
  std::vector<double> column(count);
  std::vector<double> solved;
  if (loop) {
    const Periodic_Solver solver(count);
    for (uint16_t j = 0; j < d; j++) {
      for (size_t i = 0; i < count; i++) column[i] = 6.0 * static_cast<double>(c[i][j]);
      solver.Solve_In_Place(column);
      // The curve at t = i blends control points i, i + 1 and i + 2, so R[i]
      // is control point i + 1.
      for (size_t i = 0; i < count; i++) {
        result[((i + 1) % count) * d + j] = static_cast<float>(column[i]);
      }
    }
  } else {
    const Natural_Solver solver(count);
    for (uint16_t j = 0; j < d; j++) {
      for (size_t i = 0; i < count; i++) column[i] = c[i][j];
      solver.Solve_Column(column, solved);
      for (size_t i = 0; i < controls; i++) result[i * d + j] = static_cast<float>(solved[i]);
    }
  }
  // Every read of this spline is done: the target may be this very object.
  row_storage::Rows rows(d, static_cast<uint32_t>(controls));
  for (size_t i = 0; i < controls; i++) {
    float* row = rows.Next();
    for (uint16_t j = 0; j < d; j++) row[j] = result[i * d + j];
  }
  target.Replace_Rows(rows.Release(), static_cast<uint16_t>(controls), d, loop);
}
