// Prints the spline library's results as hexadecimal bit patterns, or checks
// them against a golden file.
//
//   golden_dump                 prints every result, one per line
//   golden_dump --check FILE    compares them with FILE, prints how many
//                               values differ and the first lines that do,
//                               and exits with 1 when any does
//
// A line is a key, " : " and the values, e.g.
//   s07 P#3 t=3f400000 : 3e2aaaab 3f000000
// Floats appear as the eight hex digits of their bit pattern, so the
// comparison is bit for bit and no decimal formatting is involved.
//
// The inputs are built from integers, without rounding: coordinates are small
// integers, integers divided by powers of two, or floats assembled from sign,
// exponent and mantissa bits; parameters are integers divided by powers of
// two small enough to stay exact. A generator written here (not <random>'s
// distributions, which differ between standard libraries) picks them from
// fixed seeds. So every machine starts from the same bits, and a difference
// in the output comes from the library's arithmetic.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <bspline/cubic_bspline.h>
#include <bspline/segment_index.h>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#endif

namespace {

// ---- Exact floats from integers ----

uint32_t Bits(float x) {
  uint32_t bits;
  std::memcpy(&bits, &x, sizeof bits);
  return bits;
}

float From_Bits(uint32_t bits) {
  float x;
  std::memcpy(&x, &bits, sizeof x);
  return x;
}

const float kNaN = From_Bits(0x7fc00000u);
const float kInfinity = From_Bits(0x7f800000u);

// m / 2^k, exact for |m| < 2^24 and 0 <= k <= 126: the integer converts
// exactly and the power of two is assembled from its exponent bits.
float Dyadic(int32_t m, int k) {
  return static_cast<float>(m) * From_Bits(static_cast<uint32_t>(127 - k) << 23);
}

// A 64-bit linear congruential generator (Knuth's MMIX constants), returning
// the high half of the state, whose bits are the well-mixed ones.
class Random {
 public:
  explicit Random(uint64_t seed) : state_(seed) {}
  uint32_t Next() {
    state_ = state_ * 6364136223846793005u + 1442695040888963407u;
    return static_cast<uint32_t>(state_ >> 32);
  }
  // An integer in [low, high].
  int32_t Between(int32_t low, int32_t high) {
    const uint32_t span = static_cast<uint32_t>(high - low) + 1u;
    return low + static_cast<int32_t>(Next() % span);
  }

 private:
  uint64_t state_;
};

// ---- The seeded splines ----

// How the coordinates of a spline are made.
enum class Shape {
  kGrid,       // integers in [-64, 64]
  kFine,       // multiples of 2^-14 in [-64, 64]
  kWide,       // any mantissa, magnitudes from 2^-6 to 2^22: rounding noise
               // near the fixed tolerances 0.1 and 0.5
  kCollinear,  // points on one line, in any order: deviations are rounding
  kRepeats,    // integers, each point repeated up to three times in a row
};
const char* const kShapeNames[] = {"grid", "fine", "wide", "collinear", "repeats"};

struct Case {
  uint16_t d;
  bool loop;
  uint16_t n;
  Shape shape;
};

// Every dimension from 1 to 4, open and closed, in every shape, with counts
// from one segment to a few dozen; then the smallest polygons, which evaluate
// (closed) or refine (open) by their special cases.
std::vector<Case> Cases() {
  const uint16_t open_counts[] = {4, 6, 9, 16, 33};
  const uint16_t closed_counts[] = {3, 5, 8, 16, 31};
  std::vector<Case> cases;
  for (uint16_t d = 1; d <= 4; d++) {
    for (bool loop : {false, true}) {
      for (int shape = 0; shape < 5; shape++) {
        const uint16_t* counts = loop ? closed_counts : open_counts;
        const uint16_t n = counts[(shape + d) % 5];
        cases.push_back({d, loop, n, static_cast<Shape>(shape)});
      }
    }
  }
  for (uint16_t n : {1, 2, 3}) cases.push_back({2, true, n, Shape::kFine});
  for (uint16_t n : {2, 3}) cases.push_back({2, false, n, Shape::kFine});
  return cases;
}

float Wide_Coordinate(Random& random) {
  const uint32_t sign = random.Next() & 1u;
  const uint32_t exponent = static_cast<uint32_t>(127 + random.Between(-6, 22));
  return From_Bits(sign << 31 | exponent << 23 | (random.Next() & 0x7fffffu));
}

// The n points of a case, d coordinates each, one after another.
std::vector<float> Coordinates(const Case& c, Random& random) {
  std::vector<float> points;
  // The line of a collinear polygon: a + s v for integers s, in units of 2^-10.
  std::vector<int32_t> base(c.d), direction(c.d);
  for (uint16_t j = 0; j < c.d; j++) {
    base[j] = random.Between(-(1 << 16), 1 << 16);
    direction[j] = random.Between(-(1 << 10), 1 << 10);
  }
  while (points.size() < static_cast<size_t>(c.n) * c.d) {
    const int copies = c.shape == Shape::kRepeats ? random.Between(1, 3) : 1;
    const int32_t s = random.Between(-16, 16);
    std::vector<float> point(c.d);
    for (uint16_t j = 0; j < c.d; j++) {
      // clang-format off
      switch (c.shape) {
        case Shape::kGrid:
        case Shape::kRepeats: point[j] = static_cast<float>(random.Between(-64, 64)); break;
        case Shape::kFine: point[j] = Dyadic(random.Between(-(1 << 20), 1 << 20), 14); break;
        case Shape::kWide: point[j] = Wide_Coordinate(random); break;
        case Shape::kCollinear: point[j] = Dyadic(base[j] + s * direction[j], 10); break;
      }
      // clang-format on
    }
    for (int k = 0; k < copies && points.size() < static_cast<size_t>(c.n) * c.d; k++) {
      points.insert(points.end(), point.begin(), point.end());
    }
  }
  return points;
}

CubicBspline Make_Spline(const Case& c, Random& random) {
  std::vector<float> points = Coordinates(c, random);
  std::vector<float*> rows;
  for (uint16_t i = 0; i < c.n; i++) rows.push_back(points.data() + static_cast<size_t>(i) * c.d);
  return CubicBspline(c.d, c.n, rows.data(), c.loop);
}

// Parameters inside the domain, at its edges and outside it: zero and minus
// zero, the last float before the end of an open domain, fractions of 18
// and 24 bits, further turns of a closed curve up to the largest float below
// 2^31, and NaN, infinity, a negative value and 2^31, which must throw.
std::vector<float> Parameters(const CubicBspline& s, Random& random) {
  const int32_t n = s.N();
  const int32_t segments = s.Loop() ? n : n - 3;  // one turn of the domain
  std::vector<float> ts = {0.0f, From_Bits(0x80000000u), kNaN, kInfinity, Dyadic(-1, 20)};
  if (segments > 0) {
    const float end = static_cast<float>(segments);
    ts.push_back(end);
    ts.push_back(From_Bits(Bits(end) - 1));
    for (int k = 0; k < 8; k++) ts.push_back(Dyadic(random.Between(0, (segments << 18) - 1), 18));
    for (int k = 0; k < 3; k++) ts.push_back(Dyadic(random.Between(0, (1 << 24) - 1), 24));
  }
  if (s.Loop() && n > 0) {
    for (int k = 0; k < 3; k++)
      ts.push_back(Dyadic(random.Between(n << 16, (3 * n << 16) - 1), 16));
    ts.push_back(Dyadic(random.Between(1 << 23, (1 << 24) - 1), 3));  // 2^20 to 2^21
    ts.push_back(From_Bits(0x4effffffu));
    ts.push_back(From_Bits(0x4f000000u));
  }
  return ts;
}

// ---- Printing results ----

std::string Hex(uint32_t bits) {
  char text[9];
  std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(bits));
  return text;
}

std::string Hex(float x) { return Hex(Bits(x)); }

// The sixteen hex digits of a double's bit pattern.
std::string Hex(double x) {
  uint64_t bits;
  std::memcpy(&bits, &x, sizeof bits);
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(bits));
  return text;
}

// The lines of a run in order: key, then values separated by spaces.
using Lines = std::vector<std::pair<std::string, std::string>>;

std::string Joined(const float* values, uint16_t count) {
  std::string text;
  for (uint16_t j = 0; j < count; j++) text += (j ? " " : "") + Hex(values[j]);
  return text;
}

// FNV-1a over bytes, and over the bit patterns of floats byte by byte from
// the low end, so that it does not depend on the machine's byte order.
class Hash {
 public:
  void Add_Byte(uint32_t byte) { hash_ = (hash_ ^ (byte & 0xffu)) * 1099511628211u; }
  void Add(float x) {
    for (int byte = 0; byte < 4; byte++) Add_Byte(Bits(x) >> (8 * byte));
  }
  std::string Text() const {
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash_));
    return text;
  }

 private:
  uint64_t hash_ = 14695981039346656037u;
};

std::string Polygon_Hash(const CubicBspline& s) {
  Hash hash;
  std::vector<float> point(s.D());
  for (uint16_t i = 0; i < s.N(); i++) {
    s.C(i, point.data());
    for (float x : point) hash.Add(x);
  }
  return hash.Text();
}

// The count and hash of a polygon, then its points: all of them up to
// `most`, otherwise `most` spread evenly from the first to the last (most >= 2).
// The hash covers the rest.
void Add_Polygon(Lines& lines, const std::string& key, const CubicBspline& s, int32_t most) {
  lines.emplace_back(key + " n", std::to_string(s.N()) + " " + Polygon_Hash(s));
  const int32_t count = s.N();
  const int32_t shown = count < most ? count : most;
  std::vector<float> point(s.D());
  for (int32_t k = 0; k < shown; k++) {
    const int32_t i = shown == count ? k : k * (count - 1) / (shown - 1);
    s.C(static_cast<uint16_t>(i), point.data());
    lines.emplace_back(key + " p" + std::to_string(i), Joined(point.data(), s.D()));
  }
}

// The result of an evaluation at t, or "throws".
std::string Evaluated(const CubicBspline& s, float t, bool derivative) {
  std::vector<float> out(s.D());
  try {
    if (derivative) {
      s.EvaluateDerivative(t, out.data());
    } else {
      s.EvaluatePoint(t, out.data());
    }
  } catch (GenericException* error) {
    delete error;
    return "throws";
  }
  return Joined(out.data(), s.D());
}

// The smallest non-negative tolerance Within_Tolerance accepts, found by
// bisection over the bit patterns of the floats, which for non-negative
// values are in the same order as the values. It turns on the last bit of
// the library's largest deviation, which makes it a sharp probe of the
// arithmetic.
float Smallest_Tolerance(const CubicBspline& s) {
  if (s.Within_Tolerance(0.0f)) return 0.0f;
  uint32_t failing = 0, passing = Bits(kInfinity);
  while (passing - failing > 1) {
    const uint32_t middle = failing + (passing - failing) / 2;
    if (s.Within_Tolerance(From_Bits(middle))) {
      passing = middle;
    } else {
      failing = middle;
    }
  }
  return From_Bits(passing);
}

// Tolerances for Within_Tolerance: zero, tiny, the editor's half pixel and
// others, and the values the header gives special meaning.
const float kWithinTolerances[] = {0.0f,  Dyadic(1, 20), 0.1f,  0.5f,     1.0f,
                                   16.0f, kNaN,          -0.5f, kInfinity};

// The message of what `call` throws, or "" when it returns.
template <class Call>
std::string Thrown(Call call) {
  try {
    call();
  } catch (GenericException* error) {
    std::string message = error->message;
    delete error;
    return message;
  }
  return "";
}

// "throws" and the problem, for a line's values.
std::string Throws(const std::string& message) {
  return "throws" + message.substr(message.find(" - ") + 2);
}

// The curve through the polygon's points, its arc lengths, bounds, Bezier
// segments, SVG path and nearest points.
void Add_Geometry(Lines& lines, const std::string& name, const CubicBspline& spline,
                  Random& random) {
  CubicBspline through(1, false);
  const std::string refused = Thrown([&] { spline.Interpolate(through); });
  if (refused.empty()) {
    Add_Polygon(lines, name + " I", through, 12);
  } else {
    lines.emplace_back(name + " I", Throws(refused));
  }

  const float end = static_cast<float>(spline.Segment_Count());
  const float t0 = Dyadic(random.Between(0, (1 << 10) - 1), 10) * end;
  const float t1 = t0 + (end - t0) * 0.5f;
  const float parts[][3] = {
      {0.0f, end, 1e-6f}, {0.0f, end, 1e-3f}, {t0, t1, 1e-6f}, {t0, t0, 1e-6f}, {0.0f, end, 0.0f}};
  int number = 0;
  for (const float* part : parts) {
    double length = 0.0;
    const std::string thrown =
        Thrown([&] { length = spline.Arc_Length(part[0], part[1], part[2]); });
    lines.emplace_back(name + " L#" + std::to_string(number++) + " " + Hex(part[0]) + " " +
                           Hex(part[1]) + " tol=" + Hex(part[2]),
                       thrown.empty() ? Hex(length) : Throws(thrown));
  }

  std::vector<float> low(spline.D()), high(spline.D());
  std::string thrown = Thrown([&] { spline.Bounds(low.data(), high.data()); });
  lines.emplace_back(name + " B", thrown.empty() ? Joined(low.data(), spline.D()) + " " +
                                                       Joined(high.data(), spline.D())
                                                 : Throws(thrown));

  std::vector<float> bezier(4 * static_cast<size_t>(spline.D()) * spline.Segment_Count());
  thrown = Thrown([&] { spline.Bezier_Segments(bezier.data()); });
  Hash hash;
  for (float x : bezier) hash.Add(x);
  lines.emplace_back(name + " Z", thrown.empty() ? hash.Text() : Throws(thrown));
  if (spline.D() == 2) {
    std::string path;
    thrown = Thrown([&] { path = spline.Svg_Path(); });
    Hash text;
    for (char ch : path) text.Add_Byte(static_cast<unsigned char>(ch));
    lines.emplace_back(name + " S", thrown.empty() ? std::to_string(path.size()) + " " + text.Text()
                                                   : Throws(thrown));
  }

  // Nearest points from query points of integers and sixteenths about the
  // polygon's range, through the index and through the plain scan.
  if (spline.Segment_Count() == 0) return;
  const SegmentIndex index(spline);
  std::vector<float> control(spline.D());
  spline.C(static_cast<uint16_t>(random.Between(0, spline.N() - 1)), control.data());
  for (int k = 0; k < 6; k++) {
    std::vector<float> p(spline.D()), point(spline.D());
    for (uint16_t j = 0; j < spline.D(); j++) {
      p[j] = k == 0 ? control[j] : control[j] + Dyadic(random.Between(-4096, 4096), 4);
    }
    float t = 0.0f;
    const float distance = index.Nearest(p.data(), point.data(), &t);
    std::vector<float> scanned(spline.D());
    float scanned_t = 0.0f;
    const float scanned_distance = spline.Nearest(p.data(), scanned.data(), &scanned_t);
    const bool same = Bits(t) == Bits(scanned_t) && Bits(distance) == Bits(scanned_distance) &&
                      std::memcmp(point.data(), scanned.data(), point.size() * sizeof(float)) == 0;
    lines.emplace_back(name + " N#" + std::to_string(k) + " " + Joined(p.data(), spline.D()),
                       Hex(t) + " " + Hex(distance) + " " + Joined(point.data(), spline.D()) +
                           (same ? "" : " scan-differs"));
  }
}

void Add_Results(Lines& lines, const std::string& name, const Case& c, Random& random) {
  const CubicBspline spline = Make_Spline(c, random);
  lines.emplace_back(name + " input", std::string(kShapeNames[static_cast<int>(c.shape)]) + " " +
                                          std::to_string(c.d) + (c.loop ? " closed " : " open ") +
                                          std::to_string(c.n) + " " + Polygon_Hash(spline));
  int index = 0;
  for (float t : Parameters(spline, random)) {
    const std::string at = "#" + std::to_string(index++) + " t=" + Hex(t);
    lines.emplace_back(name + " P" + at, Evaluated(spline, t, false));
    lines.emplace_back(name + " D" + at, Evaluated(spline, t, true));
  }

  // Refine three times, recording each polygon, whether it is within each
  // tolerance, and the smallest tolerance it is within.
  std::vector<CubicBspline> refined = {spline};
  for (int step = 1; step <= 3; step++) {
    refined.emplace_back(c.d, c.loop);
    refined[step - 1].Refine(refined[step]);
    Add_Polygon(lines, name + " R" + std::to_string(step), refined[step], 12);
  }
  std::vector<float> smallest;
  for (size_t step = 0; step < refined.size(); step++) {
    std::string within;
    for (float tol : kWithinTolerances) {
      within += (within.empty() ? "" : " ") +
                std::string(refined[step].Within_Tolerance(tol) ? "1" : "0");
    }
    lines.emplace_back(name + " W R" + std::to_string(step), within);
    smallest.push_back(Smallest_Tolerance(refined[step]));
    lines.emplace_back(name + " Wmin R" + std::to_string(step), Hex(smallest.back()));
  }

  // RefineTolerance at fixed tolerances, at zero (to the count limit), and
  // exactly at and just below the smallest tolerance after one and two
  // steps, where it must stop at that step or go on.
  std::vector<float> tolerances = {0.5f, 0.1f, Dyadic(1, 12), 0.0f};
  for (int step = 1; step <= 2; step++) {
    if (smallest[step] > 0.0f) {
      tolerances.push_back(smallest[step]);
      tolerances.push_back(From_Bits(Bits(smallest[step]) - 1));
    }
  }
  std::vector<uint32_t> done;  // each tolerance once, as it names its lines
  for (float tol : tolerances) {
    if (std::find(done.begin(), done.end(), Bits(tol)) != done.end()) continue;
    done.push_back(Bits(tol));
    CubicBspline target(c.d, c.loop);
    spline.RefineTolerance(target, tol);
    Add_Polygon(lines, name + " RT tol=" + Hex(tol), target, 4);
  }
  Add_Geometry(lines, name, spline, random);
}

Lines All_Results() {
  Lines lines;
  int number = 0;
  for (const Case& c : Cases()) {
    char name[16];
    std::snprintf(name, sizeof name, "s%02d", number);
    Random random(1000u + static_cast<uint64_t>(number++));
    Add_Results(lines, name, c, random);
  }
  return lines;
}

// ---- Comparing with a golden file ----

std::vector<std::string> Tokens(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> tokens;
  for (std::string token; in >> token;) tokens.push_back(token);
  return tokens;
}

// The kind of result a key names: its second word up to '#' ("P", "R2", "RT"...).
std::string Kind(const std::string& key) {
  const std::vector<std::string> words = Tokens(key);
  return words.size() < 2 ? key : words[1].substr(0, words[1].find('#'));
}

int Check(const Lines& actual, const char* golden_path) {
  std::ifstream file(golden_path);
  if (!file) {
    std::cerr << "cannot read " << golden_path << "\n";
    return 2;
  }
  std::map<std::string, std::vector<std::string>> expected;
  size_t expected_values = 0;
  for (std::string line; std::getline(file, line);) {
    if (line.empty() || line[0] == '#') continue;
    const size_t colon = line.find(" : ");
    const std::string key = line.substr(0, colon);
    expected[key] = Tokens(colon == std::string::npos ? "" : line.substr(colon + 3));
    expected_values += expected[key].size();
  }

  // A value differs when it is not the same string at the same place of the
  // same key; every value of a key present on one side only differs.
  std::map<std::string, size_t> differing_by_kind;
  size_t differing = 0, differing_lines = 0;
  std::ostringstream examples;
  for (const auto& [key, values_text] : actual) {
    const std::vector<std::string> values = Tokens(values_text);
    auto found = expected.find(key);
    const std::vector<std::string> none;
    const std::vector<std::string>& wanted = found == expected.end() ? none : found->second;
    size_t count = 0;
    for (size_t k = 0; k < std::max(values.size(), wanted.size()); k++) {
      if (k >= values.size() || k >= wanted.size() || values[k] != wanted[k]) count++;
    }
    if (count > 0) {
      differing += count;
      differing_by_kind[Kind(key)] += count;
      if (differing_lines++ < 10) {
        examples << "  " << key << "\n    expected: " << (wanted.empty() ? "(no such line)" : "");
        for (const std::string& v : wanted) examples << v << " ";
        examples << "\n    got:      " << values_text << "\n";
      }
    }
    if (found != expected.end()) expected.erase(found);
  }
  for (const auto& [key, values] : expected) {  // lines this run did not produce
    differing += values.size();
    differing_by_kind[Kind(key)] += values.size();
    if (differing_lines++ < 10) examples << "  " << key << "\n    got:      (no such line)\n";
  }
  std::cout << "golden file " << golden_path << ": " << expected_values << " values; " << differing
            << " differ, in " << differing_lines << " lines\n";
  if (differing == 0) return 0;
  for (const auto& [kind, count] : differing_by_kind)
    std::cout << "  " << kind << ": " << count << "\n";
  std::cout << "first differing lines:\n" << examples.str();
  return 1;
}

// Standard output in binary mode: the golden file's lines end in LF alone on
// every system, and Windows would otherwise write CR LF.
void Binary_Standard_Output() {
#if defined(_WIN32)
  std::cout.flush();
  _setmode(_fileno(stdout), _O_BINARY);
#endif
}

}  // namespace

int main(int argc, char** argv) {
  const Lines lines = All_Results();
  if (argc == 3 && std::string(argv[1]) == "--check") return Check(lines, argv[2]);
  if (argc != 1) {
    std::cerr << "usage: golden_dump [--check GOLDEN_FILE]\n";
    return 2;
  }
  Binary_Standard_Output();
  std::cout << "# The spline library's results as float bit patterns in hex, made by\n"
               "# tests/golden/golden_dump.cpp; remake with tests/golden/remake_golden.sh.\n";
  for (const auto& [key, values] : lines) std::cout << key << " : " << values << "\n";
  return 0;
}
