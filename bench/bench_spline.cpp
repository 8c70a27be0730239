// Benchmarks of the spline model, each workload timed side by side for
//   project  - CubicBspline, as the editor uses it;
//   baseline - FlatSpline, the same arithmetic over contiguous reused buffers:
//              the speed limit (flat_spline.h);
//   eigen    - Eigen's Spline<float, 2, 3> (evaluation only);
// and the curve's geometry against the library's own anchors (interpolation
// against one Refine, a nearest-point query against an EvaluatePoint pass at
// every knot); ending with a table of ratios from this one run. Before timing anything it
// checks that the baseline reproduces the project's results bit for bit and
// that Eigen finds the same curve points; it stops with status 1 if not.
#include <benchmark/benchmark.h>

#include <unsupported/Eigen/Splines>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <bspline/cubic_bspline.h>
#include <bspline/segment_index.h>
#include "flat_spline.h"
#include "ratio_reporter.h"

namespace {

constexpr float kTolerance = 0.5f;          // the editor's flatness tolerance, in pixels
constexpr int kDragSubdivisions = 12;       // 4 start points -> 16384
constexpr float kDragDistance = 300.0f;     // pixels
constexpr int kEvaluationSubdivisions = 8;  // -> 1024 points
constexpr int kEvaluationCount = 1000000;
constexpr int kFlatSubdivisions = 13;        // -> 32768 points
constexpr int kSelfRefineSubdivisions = 12;  // -> 16384 points
constexpr double kEigenTolerance = 1e-3;     // pixels
constexpr int kGeometrySubdivisions = 13;    // -> 32768 points, as after 13 presses of 'r'
constexpr int kArcLengthSubdivisions = 4;    // -> a closed spline of 64 points
constexpr int kQueries = 1024;               // random points in the editor's window

using EigenSpline = Eigen::Spline<float, 2, 3>;

// ---------------------------------------------------------------- inputs

// The editor's closed polygon at start-up.
CubicBspline Start_Spline() {
  CubicBspline spline(2, true);
  const float points[4][2] = {{200, 150}, {200, 450}, {600, 150}, {600, 450}};
  for (const float* p : points) spline.Append_Control(p);
  return spline;
}

// The start polygon after `steps` presses of 'r'.
CubicBspline Subdivided_Start(int steps) {
  CubicBspline spline = Start_Spline();
  for (int i = 0; i < steps; i++) spline.Refine(spline);
  return spline;
}

// A frame of a drag: the polygon, and the point the mouse moved it to.
struct Drag {
  CubicBspline polygon = Subdivided_Start(kDragSubdivisions);
  uint16_t index = static_cast<uint16_t>(polygon.N() / 3);
  float to[2] = {0.0f, 0.0f};

  Drag() {
    polygon.C(index, to);
    to[0] += kDragDistance;
  }
};

// `count` parameters spread evenly over [0, n).
std::vector<float> Spread_Parameters(int32_t n, int count) {
  std::vector<float> t(static_cast<size_t>(count));
  for (int k = 0; k < count; k++) {
    t[static_cast<size_t>(k)] = static_cast<float>(static_cast<double>(k) * n / count);
  }
  return t;
}

// The same closed uniform curve as Eigen's open spline: the first three
// points repeated after the last, knots spaced 1 from -3, so that the domain
// [knot 3, knot n + 3] is [0, n] and t means the same on both sides.
EigenSpline To_Eigen(const CubicBspline& spline) {
  const int n = spline.N();
  EigenSpline::ControlPointVectorType controls(2, n + 3);
  for (int k = 0; k < n + 3; k++) {
    float p[2];
    spline.C(static_cast<uint16_t>(k % n), p);
    controls(0, k) = p[0];
    controls(1, k) = p[1];
  }
  EigenSpline::KnotVectorType knots(n + 7);
  for (int k = 0; k < n + 7; k++) knots(k) = static_cast<float>(k - 3);
  return EigenSpline(knots, controls);
}

// `count` points spread over the editor's 800 x 600 window by a fixed
// generator (Knuth's MMIX LCG), x and y after one another.
std::vector<float> Window_Points(int count) {
  uint64_t state = 12345;
  auto next = [&state](float size) {
    state = state * 6364136223846793005u + 1442695040888963407u;
    return static_cast<float>(static_cast<double>(state >> 40) / (1 << 24) * size);
  };
  std::vector<float> points;
  for (int k = 0; k < count; k++) {
    points.push_back(next(800.0f));
    points.push_back(next(600.0f));
  }
  return points;
}

CubicBspline Opened(const CubicBspline& closed) {
  CubicBspline open(closed.D(), false);
  std::vector<float> point(closed.D());
  for (uint16_t i = 0; i < closed.N(); i++) {
    closed.C(i, point.data());
    open.Append_Control(point.data());
  }
  return open;
}

struct Inputs {
  CubicBspline start = Start_Spline();
  Drag drag;
  CubicBspline curve = Subdivided_Start(kEvaluationSubdivisions);
  EigenSpline eigen_curve = To_Eigen(curve);
  std::vector<float> parameters = Spread_Parameters(curve.N(), kEvaluationCount);
  CubicBspline flat = Subdivided_Start(kFlatSubdivisions);
  CubicBspline self_refine = Subdivided_Start(kSelfRefineSubdivisions);
  CubicBspline large = Subdivided_Start(kGeometrySubdivisions);
  // The same points as an open polygon: one Refine of the closed one would
  // pass the count limit (65536 points), of the open one it gives 65533.
  CubicBspline large_open = Opened(large);
  SegmentIndex large_index{large};
  std::vector<float> queries = Window_Points(kQueries);
  CubicBspline closed64 = Subdivided_Start(kArcLengthSubdivisions);
};

// ------------------------------------------------------------- workloads

// The parameter of curve point i as the editor's draw evaluates a closed
// refined spline: 0 first, then the end of each segment less 0.001.
float Draw_Parameter(int32_t i) { return i == 0 ? 0.0f : static_cast<float>(i) - 0.001f; }

// Every point the draw evaluates on a closed spline of m points, into points.
template <class Spline>
void Evaluate_For_Draw(const Spline& refined, int32_t m, std::vector<float>& points) {
  points.resize(2 * static_cast<size_t>(m + 1));
  for (int32_t i = 0; i <= m; i++)
    refined.EvaluatePoint(Draw_Parameter(i), &points[2 * static_cast<size_t>(i)]);
}

void Project_Frame(CubicBspline& polygon, const Drag& drag, CubicBspline& refined,
                   std::vector<float>& points) {
  polygon.Set_Control(drag.to, drag.index);
  polygon.RefineTolerance(refined, kTolerance);
  Evaluate_For_Draw(refined, refined.N(), points);
}

void Baseline_Frame(FlatSpline& polygon, const Drag& drag, FlatSpline& refined, FlatSpline& scratch,
                    std::vector<float>& points) {
  polygon.Set_Point(drag.index, drag.to);
  polygon.RefineTolerance(refined, scratch, kTolerance);
  Evaluate_For_Draw(refined, refined.N(), points);
}

// ---------------------------------------------------------------- checks

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "\n*** BENCHMARK CHECK FAILED: %s ***\n\n", what.c_str());
  std::exit(EXIT_FAILURE);
}

std::vector<float> Coordinates(const CubicBspline& spline) {
  std::vector<float> xy(2 * static_cast<size_t>(spline.N()));
  for (uint16_t i = 0; i < spline.N(); i++) spline.C(i, &xy[2 * static_cast<size_t>(i)]);
  return xy;
}

void Expect_Same_Bits(const std::vector<float>& project, const std::vector<float>& baseline,
                      const std::string& what) {
  if (project.size() != baseline.size()) Fail(what + ": sizes differ");
  if (std::memcmp(project.data(), baseline.data(), project.size() * sizeof(float)) != 0) {
    Fail(what + ": the baseline's floats differ from the project's");
  }
}

void Check_Start_Refine(const Inputs& in) {
  CubicBspline refined(2, true);
  in.start.RefineTolerance(refined, kTolerance);
  FlatSpline flat_refined;
  FlatSpline scratch;
  FlatSpline(in.start).RefineTolerance(flat_refined, scratch, kTolerance);
  Expect_Same_Bits(Coordinates(refined), flat_refined.Coordinates(), "start refine");
}

void Check_Drag_Frame(const Inputs& in) {
  CubicBspline polygon = in.drag.polygon;
  CubicBspline refined(2, true);
  std::vector<float> points;
  FlatSpline flat_polygon(in.drag.polygon);
  FlatSpline flat_refined;
  FlatSpline scratch;
  std::vector<float> flat_points;
  for (int frame = 0; frame < 2; frame++) {  // the second one refines into the first's result
    Project_Frame(polygon, in.drag, refined, points);
    Baseline_Frame(flat_polygon, in.drag, flat_refined, scratch, flat_points);
    Expect_Same_Bits(Coordinates(refined), flat_refined.Coordinates(), "drag frame refinement");
    Expect_Same_Bits(points, flat_points, "drag frame curve points");
  }
}

// Returns the largest distance between Eigen's points and the project's.
double Check_Evaluation(const Inputs& in) {
  const FlatSpline flat(in.curve);
  std::vector<float> project(2);
  std::vector<float> baseline(2);
  double worst = 0.0;
  for (const float t : in.parameters) {
    in.curve.EvaluatePoint(t, project.data());
    flat.EvaluatePoint(t, baseline.data());
    Expect_Same_Bits(project, baseline, "evaluation");
    const Eigen::Vector2f eigen = in.eigen_curve(t);
    const double distance = std::hypot(static_cast<double>(eigen(0)) - project[0],
                                       static_cast<double>(eigen(1)) - project[1]);
    if (!(distance <= kEigenTolerance))
      Fail("Eigen's curve point differs at t = " + std::to_string(t));
    worst = std::max(worst, distance);
  }
  return worst;
}

void Check_Flatness_And_Refine(const Inputs& in) {
  // The polygon must pass, so that the whole of it is tested.
  if (!in.flat.Within_Tolerance(kTolerance) || !FlatSpline(in.flat).Within_Tolerance(kTolerance)) {
    Fail("the flat polygon is not within tolerance");
  }
  CubicBspline refined = in.self_refine;
  refined.Refine(refined);
  FlatSpline flat_refined;
  FlatSpline(in.self_refine).Refine(flat_refined);
  Expect_Same_Bits(Coordinates(refined), flat_refined.Coordinates(), "refine into itself");
}

// The index must answer as the plain scan does, and an interpolant must
// pass through its points.
void Check_Geometry(const Inputs& in) {
  for (int k = 0; k < kQueries; k += 64) {
    const float* p = &in.queries[2 * static_cast<size_t>(k)];
    float point[2], scan_point[2], t = 0.0f, scan_t = 0.0f;
    const float distance = in.large_index.Nearest(p, point, &t);
    const float scan_distance = in.large.Nearest(p, scan_point, &scan_t);
    if (distance != scan_distance || t != scan_t) Fail("the index and the scan differ");
  }
  CubicBspline through(2, true);
  in.closed64.Interpolate(through);
  for (uint16_t i = 0; i < in.closed64.N(); i++) {
    float p[2], at[2];
    in.closed64.C(i, p);
    through.EvaluatePoint(i, at);
    if (std::hypot(p[0] - at[0], p[1] - at[1]) > 1e-3) Fail("the interpolant misses a point");
  }
}

void Check_All(const Inputs& in) {
  Check_Start_Refine(in);
  Check_Drag_Frame(in);
  const double eigen_distance = Check_Evaluation(in);
  Check_Flatness_And_Refine(in);
  Check_Geometry(in);
  std::printf(
      "Checked: the baseline's results are bit-identical to the project's on every workload;\n"
      "Eigen's curve points lie within %.2g px of the project's (at most %.2g px).\n\n",
      kEigenTolerance, eigen_distance);
}

// ------------------------------------------------------------ benchmarks

void Register_Start_Refine(const Inputs& in) {
  benchmark::RegisterBenchmark("start_refine/project", [&in](benchmark::State& state) {
    CubicBspline refined(2, true);
    for (auto _ : state) {
      in.start.RefineTolerance(refined, kTolerance);
      benchmark::ClobberMemory();
    }
  });
  benchmark::RegisterBenchmark("start_refine/baseline", [&in](benchmark::State& state) {
    const FlatSpline start(in.start);
    FlatSpline refined;
    FlatSpline scratch;
    for (auto _ : state) {
      start.RefineTolerance(refined, scratch, kTolerance);
      benchmark::ClobberMemory();
    }
  });
}

void Register_Drag_Frame(const Inputs& in) {
  benchmark::RegisterBenchmark("drag_frame/project", [&in](benchmark::State& state) {
    CubicBspline polygon = in.drag.polygon;
    CubicBspline refined(2, true);
    std::vector<float> points;
    for (auto _ : state) {
      Project_Frame(polygon, in.drag, refined, points);
      benchmark::ClobberMemory();
    }
  });
  benchmark::RegisterBenchmark("drag_frame/baseline", [&in](benchmark::State& state) {
    FlatSpline polygon(in.drag.polygon);
    FlatSpline refined;
    FlatSpline scratch;
    std::vector<float> points;
    for (auto _ : state) {
      Baseline_Frame(polygon, in.drag, refined, scratch, points);
      benchmark::ClobberMemory();
    }
  });
}

template <class Spline>
void Evaluate_All(benchmark::State& state, const Spline& spline,
                  const std::vector<float>& parameters) {
  float point[2];
  for (auto _ : state) {
    for (const float t : parameters) {
      spline.EvaluatePoint(t, point);
      benchmark::DoNotOptimize(point);
    }
  }
}

void Register_Evaluation(const Inputs& in) {
  benchmark::RegisterBenchmark("evaluate/project", [&in](benchmark::State& state) {
    Evaluate_All(state, in.curve, in.parameters);
  });
  benchmark::RegisterBenchmark("evaluate/baseline", [&in](benchmark::State& state) {
    Evaluate_All(state, FlatSpline(in.curve), in.parameters);
  });
  benchmark::RegisterBenchmark("evaluate/eigen", [&in](benchmark::State& state) {
    for (auto _ : state) {
      for (const float t : in.parameters) {
        Eigen::Vector2f point = in.eigen_curve(t);
        benchmark::DoNotOptimize(point);
      }
    }
  });
}

void Register_Flatness(const Inputs& in) {
  benchmark::RegisterBenchmark("flatness/project", [&in](benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(in.flat.Within_Tolerance(kTolerance));
  });
  benchmark::RegisterBenchmark("flatness/baseline", [&in](benchmark::State& state) {
    const FlatSpline flat(in.flat);
    for (auto _ : state) benchmark::DoNotOptimize(flat.Within_Tolerance(kTolerance));
  });
}

void Register_Self_Refine(const Inputs& in) {
  benchmark::RegisterBenchmark("refine_self/project", [&in](benchmark::State& state) {
    CubicBspline spline(2, true);
    for (auto _ : state) {
      state.PauseTiming();
      spline = in.self_refine;  // each step doubles the polygon: start again untimed
      state.ResumeTiming();
      spline.Refine(spline);
      benchmark::ClobberMemory();
    }
  });
  // The baseline reuses its target buffer, which is what refining into
  // itself amounts to for it.
  benchmark::RegisterBenchmark("refine_self/baseline", [&in](benchmark::State& state) {
    const FlatSpline source(in.self_refine);
    FlatSpline refined;
    for (auto _ : state) {
      source.Refine(refined);
      benchmark::ClobberMemory();
    }
  });
}

void Register_Geometry(const Inputs& in) {
  benchmark::RegisterBenchmark("interpolate/closed", [&in](benchmark::State& state) {
    CubicBspline target(2, true);
    for (auto _ : state) {
      in.large.Interpolate(target);
      benchmark::ClobberMemory();
    }
  });
  benchmark::RegisterBenchmark("interpolate/open", [&in](benchmark::State& state) {
    CubicBspline target(2, false);
    for (auto _ : state) {
      in.large_open.Interpolate(target);
      benchmark::ClobberMemory();
    }
  });
  benchmark::RegisterBenchmark("refine_once/open", [&in](benchmark::State& state) {
    CubicBspline target(2, false);
    for (auto _ : state) {
      in.large_open.Refine(target);
      benchmark::ClobberMemory();
    }
  });
  // One query an iteration, cycling through the window's points.
  benchmark::RegisterBenchmark("nearest/index", [&in](benchmark::State& state) {
    size_t k = 0;
    float point[2], t = 0.0f;
    for (auto _ : state) {
      benchmark::DoNotOptimize(in.large_index.Nearest(&in.queries[2 * k], point, &t));
      k = (k + 1) % kQueries;
    }
  });
  benchmark::RegisterBenchmark("nearest/scan", [&in](benchmark::State& state) {
    size_t k = 0;
    float point[2], t = 0.0f;
    for (auto _ : state) {
      benchmark::DoNotOptimize(in.large.Nearest(&in.queries[2 * k], point, &t));
      k = (k + 1) % kQueries;
    }
  });
  benchmark::RegisterBenchmark("nearest/build_index", [&in](benchmark::State& state) {
    for (auto _ : state) {
      SegmentIndex index(in.large);
      benchmark::DoNotOptimize(&index);
    }
  });
  benchmark::RegisterBenchmark("knot_pass/project", [&in](benchmark::State& state) {
    float point[2];
    for (auto _ : state) {
      for (int32_t i = 0; i < in.large.N(); i++) {
        in.large.EvaluatePoint(static_cast<float>(i), point);
        benchmark::DoNotOptimize(point);
      }
    }
  });
  benchmark::RegisterBenchmark("arc_length/closed_64", [&in](benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(in.closed64.Arc_Length());
  });
  benchmark::RegisterBenchmark("bounds/project", [&in](benchmark::State& state) {
    float low[2], high[2];
    for (auto _ : state) {
      in.large.Bounds(low, high);
      benchmark::DoNotOptimize(low);
    }
  });
}

// ----------------------------------------------------------- ratio table

struct Row {
  const char* workload;
  const char* measured;  // benchmark names
  const char* anchor;
  const char* target;
};

const Row kRows[] = {
    {"1 RefineTolerance of the 4 start points", "start_refine/project", "start_refine/baseline",
     "<= 2.5"},
    {"2 drag frame at 16384 points", "drag_frame/project", "drag_frame/baseline", "<= 3.0"},
    {"3 EvaluatePoint x 1e6, 1024 points", "evaluate/project", "evaluate/baseline", "<= 1.5"},
    {"3 EvaluatePoint x 1e6, 1024 points", "evaluate/project", "evaluate/eigen",
     "<= 0.4 (Eigen 2.5x)"},
    {"4 Within_Tolerance, 32768 flat points", "flatness/project", "flatness/baseline", "-"},
    {"4 Refine of 16384 points into itself", "refine_self/project", "refine_self/baseline", "-"},
    {"8 Interpolate, 32768 points, closed", "interpolate/closed", "refine_once/open", "-"},
    {"8 Interpolate, 32768 points, open", "interpolate/open", "refine_once/open", "-"},
    {"8 Nearest with the index, 32768 points", "nearest/index", "knot_pass/project", "< 1"},
    {"8 Nearest by the scan, 32768 points", "nearest/scan", "knot_pass/project", "-"},
    {"8 SegmentIndex build, 32768 points", "nearest/build_index", "knot_pass/project", "-"},
};

void Print_Ratio_Table(const RatioReporter& reporter) {
  std::printf("\nRatios from this run (CPU time per iteration, measured / anchor):\n\n");
  std::printf("| %-38s | %-21s | %11s | %-21s | %11s | %6s | %-19s |\n", "workload", "measured",
              "time", "anchor", "time", "ratio", "target");
  std::printf("|%s|%s|%s|%s|%s|%s|%s|\n", std::string(40, '-').c_str(),
              std::string(23, '-').c_str(), std::string(13, '-').c_str(),
              std::string(23, '-').c_str(), std::string(13, '-').c_str(),
              std::string(8, '-').c_str(), std::string(21, '-').c_str());
  for (const Row& row : kRows) {
    const double measured = reporter.Seconds(row.measured);
    const double anchor = reporter.Seconds(row.anchor);
    if (measured <= 0.0 || anchor <= 0.0) continue;  // filtered out of this run
    std::printf("| %-38s | %-21s | %8.1f us | %-21s | %8.1f us | %6.2f | %-19s |\n", row.workload,
                row.measured, measured * 1e6, row.anchor, anchor * 1e6, measured / anchor,
                row.target);
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

  const Inputs inputs;
  Check_All(inputs);
  Register_Start_Refine(inputs);
  Register_Drag_Frame(inputs);
  Register_Evaluation(inputs);
  Register_Flatness(inputs);
  Register_Self_Refine(inputs);
  Register_Geometry(inputs);

  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  Print_Ratio_Table(reporter);
  benchmark::Shutdown();
  return 0;
}
