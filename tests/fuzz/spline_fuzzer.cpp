// Coverage-guided fuzz target for the spline model (clang's libFuzzer).
//
// Input layout: four bytes that set the dimension (low three bits, modulo 5)
// and the closed flag (bit 3) of four CubicBspline slots, then a sequence of
// operations, each an opcode byte followed by its operands (see
// Session::Step; make_seeds.py writes this layout). Every operation is
// applied both to the library's CubicBspline and to a ReferencePolygon kept
// beside it, and after every operation every slot is compared with its model:
// dimension, closed flag, count and each stored point, bit for bit. Calls
// that must fail are expected to throw exactly the model's message and to
// leave the object and the caller's buffer untouched; calls that must not
// fail may not throw. Any disagreement prints what differed and aborts, which
// libFuzzer reports as a crash and saves as a reproducer.
//
// The same source builds two targets, which differ only in their point
// budget, SPLINE_FUZZ_POINT_BUDGET (see kPointBudget below):
//   spline_fuzzer        budget 1024: fast, for depth in the operations;
//   spline_limit_fuzzer  budget 65535: every operation runs, up to and past
//                        the library's count limit, far more slowly.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <bspline/cubic_bspline.h>
#include <bspline/generic_exception.h>
#include "fuzz_checks.h"
#include "fuzz_input.h"
#include "reference_polygon.h"

namespace {

const char kIndexMessage[] = "CubicBspline::C - Index out of range";
const char kSetMessage[] = "CubicBspline::Set_Control - Posn out of range";
const char kDeleteMessage[] = "CubicBspline::Delete_Control - Posn out of range";
const char kAppendMessage[] = "CubicBspline::Append_Control - Too many control points";
const char kRefineMessage[] = "CubicBspline::Refine - Too many control points";
const char kParameterMessage[] = "CubicBspline::EvaluatePoint - Parameter value out of range";

#ifndef SPLINE_FUZZ_POINT_BUDGET
#define SPLINE_FUZZ_POINT_BUDGET 65535
#endif
// The most points a slot may come to hold. An operation whose result would
// hold more, yet no more than the library's limit, is skipped: its operands
// are still read, so an input means the same operations in both targets, but
// neither the library nor the model runs it. A call that must throw because
// it would pass the library's limit is never skipped (it throws before any
// work). Why: the fuzzer soon learns to build polygons of 32767 points and
// more from a few bytes (a large count, a few refinements), and once such
// inputs fill the corpus every execution subdivides and compares tens of
// thousands of points (in one corpus 290 ms against 2 ms). With a budget
// of 1024 no slot ever passes 1024 points, so the library's limit is out of
// this target's reach and the unbudgeted target keeps it covered. 1024 keeps
// the large count of 1000 that ReadCount offers, and a polygon's growth
// through several refinement steps.
constexpr std::size_t kPointBudget = SPLINE_FUZZ_POINT_BUDGET;
static_assert(kPointBudget >= 16, "a budget this small would skip ordinary edits");

// Output buffers get this many guard floats past the d the call may write.
constexpr std::size_t kGuard = 4;
constexpr uint32_t kSentinelBits = 0x7fa5a5a5u;  // a NaN no computation produces

// What the current input is doing, for the failure report.
int g_step = 0;
const char* g_operation = "setup";

// A caller buffer of d floats followed by guard floats, all preset to the sentinel.
class GuardedBuffer {
 public:
  explicit GuardedBuffer(uint16_t d) : d_(d), values_(d + kGuard) { Reset(); }
  void Reset() {
    float sentinel;
    std::memcpy(&sentinel, &kSentinelBits, sizeof sentinel);
    for (float& value : values_) value = sentinel;
  }
  float* data() { return values_.data(); }
  float operator[](std::size_t i) const { return values_[i]; }
  // True when entries from `first` on still hold the sentinel.
  bool Untouched(std::size_t first = 0) const {
    for (std::size_t i = first; i < values_.size(); i++) {
      if (BitsOf(values_[i]) != kSentinelBits) return false;
    }
    return true;
  }
  bool GuardsIntact() const { return Untouched(d_); }

 private:
  uint16_t d_;
  std::vector<float> values_;
};

void ExpectThrown(const std::string& thrown, bool should_throw, const char* message) {
  if (should_throw && thrown != message) Fail("expected the error", message);
  if (!should_throw && !thrown.empty()) Fail("unexpected error:", thrown.c_str());
}

struct Slot {
  std::unique_ptr<CubicBspline> spline;
  ReferencePolygon model;
};

class Session {
 public:
  explicit Session(FuzzInput& in) : in_(in) {
    for (int s = 0; s < kSlots; s++) {
      const uint8_t shape = in_.Byte();
      const auto d = static_cast<uint16_t>((shape & 7) % 5);
      const bool loop = (shape & 8) != 0;
      slots_.push_back(Slot{std::make_unique<CubicBspline>(d, loop), ReferencePolygon(d, loop)});
    }
  }

  // With SPLINE_FUZZ_TRACE set, each operation and the slots' counts after it
  // are printed, to follow a reproducer step by step.
  void Run() {
    const bool trace = std::getenv("SPLINE_FUZZ_TRACE") != nullptr;
    while (!in_.Done()) {
      g_step++;
      for (bool& named : named_) named = false;
      skipped_ = false;
      Step();
      for (int s = 0; s < kSlots; s++) Compare(slots_[s], named_[s]);
      if (trace) Trace();
    }
  }

 private:
  static constexpr int kSlots = 4;

  void Trace() const {
    std::fprintf(stderr, "%4d %-22s%s", g_step, g_operation, skipped_ ? " (skipped)" : "");
    for (const Slot& slot : slots_) {
      std::fprintf(stderr, " [d%u %s n%zu]", slot.model.D(), slot.model.Loop() ? "closed" : "open",
                   slot.model.Count());
    }
    std::fprintf(stderr, "\n");
  }

  // True when an operation giving `count` points must be skipped, being over
  // the point budget but within the library's limit; marks it for the trace.
  bool OverBudget(std::size_t count) {
    skipped_ = count > kPointBudget && count <= ReferencePolygon::kMaxPoints;
    return skipped_;
  }

  Slot& PickSlot() {
    const int s = in_.Byte() % kSlots;
    named_[s] = true;
    return slots_[s];
  }

  std::vector<float> ReadPoint(uint16_t d) {
    std::vector<float> point(d);
    for (float& value : point) value = in_.Value();
    return point;
  }

  // The library's polygon must be the model's, point for point. Every point
  // of a slot the operation named (as source or target) is compared; a large
  // slot it did not name is only sampled, as comparing tens of thousands of
  // points after every operation would starve the fuzzer.
  void Compare(const Slot& slot, bool named) {
    const CubicBspline& spline = *slot.spline;
    const ReferencePolygon& model = slot.model;
    EXPECT(spline.D() == model.D());
    EXPECT(spline.Loop() == model.Loop());
    EXPECT(spline.N() == model.Count());
    const std::size_t count = model.Count();
    const std::size_t stride = named || count <= 256 ? 1 : count / 64;
    GuardedBuffer out(model.D());
    auto compare_point = [&](std::size_t i) {
      out.Reset();
      spline.C(static_cast<uint16_t>(i), out.data());
      EXPECT(out.GuardsIntact());
      for (uint16_t j = 0; j < model.D(); j++) EXPECT(Same(out[j], model.Point(i)[j]));
    };
    for (std::size_t i = 0; i < count; i += stride) compare_point(i);
    if (count > 0) compare_point(count - 1);
  }

  void Step() {
    // clang-format off
    switch (in_.Byte() % 15) {
      case 0: return ConstructEmpty();
      case 1: return ConstructFromParts();
      case 2: return CopyConstruct();
      case 3: return Assign();
      case 4: return AppendRun();
      case 5: return SetControl();
      case 6: return DeleteControl();
      case 7: return ReadControl();
      case 8: return Evaluate(false);
      case 9: return Evaluate(true);
      case 10: return Refine();
      case 11: return WithinTolerance();
      case 12: return RefineTolerance();
      case 13: return FreeControls();
      default: return CopyControls();
    }
    // clang-format on
  }

  void ConstructEmpty() {
    g_operation = "construct empty";
    Slot& slot = PickSlot();
    const auto d = static_cast<uint16_t>(in_.Byte() % 5);
    const bool loop = (in_.Byte() & 1) != 0;
    slot.spline = std::make_unique<CubicBspline>(d, loop);
    slot.model = ReferencePolygon(d, loop);
  }

  // Rows for `count` points, cycling through up to four decoded points: small
  // polygons get distinct points, large ones (up to the count limit) a pattern.
  struct Rows {
    std::vector<std::vector<float>> pattern;
    std::vector<float*> pointers;

    // Sets the row pointers, cycling through the pattern. Kept apart from
    // reading it, as laying 65535 rows for an operation that is then skipped
    // cost more than the rest of a fast run.
    void Lay(std::size_t count) {
      pointers.reserve(count);
      for (std::size_t i = 0; i < count; i++)
        pointers.push_back(pattern[i % pattern.size()].data());
    }
  };
  Rows ReadPattern(uint16_t d, std::size_t count) {
    Rows rows;
    const std::size_t distinct = count < 4 ? count : 1 + in_.Byte() % 4;
    for (std::size_t k = 0; k < distinct; k++) rows.pattern.push_back(ReadPoint(d));
    return rows;
  }

  // A small count, or one of the counts around the library's limit. 16386 is
  // the only way to an open polygon that reaches exactly 65535 points in a
  // later refinement step (16386, 32769, 65535): open steps give odd counts
  // and closed ones keep the flag, so no edit within an input's length gets
  // there.
  std::size_t ReadCount() {
    static const std::size_t kLarge[] = {32767, 32768, 32769, 32770, 65534, 65535, 1000, 16386};
    const uint8_t kind = in_.Byte();
    if (kind % 8 != 0) return kind % 9;
    return kLarge[in_.Byte() % (sizeof kLarge / sizeof kLarge[0])];
  }

  void ConstructFromParts() {
    g_operation = "construct from parts";
    Slot& slot = PickSlot();
    const auto d = static_cast<uint16_t>(in_.Byte() % 5);
    const bool loop = (in_.Byte() & 1) != 0;
    const std::size_t count = ReadCount();
    Rows rows = ReadPattern(d, count);
    if (OverBudget(count)) return;
    rows.Lay(count);
    float** pointers = count == 0 ? nullptr : rows.pointers.data();
    slot.spline = std::make_unique<CubicBspline>(d, static_cast<uint16_t>(count), pointers, loop);
    slot.model = ReferencePolygon(d, loop);
    for (float* row : rows.pointers) slot.model.Append(row);
    // The polygon holds copies: the caller's rows may change afterwards.
    for (auto& point : rows.pattern) {
      for (float& value : point) value = -value + 1.0f;
    }
  }

  void CopyConstruct() {
    g_operation = "copy construct";
    Slot& to = PickSlot();
    const Slot& from = PickSlot();
    auto copy = std::make_unique<CubicBspline>(*from.spline);
    to.model = from.model;
    to.spline = std::move(copy);
  }

  void Assign() {
    g_operation = "assign";  // also self-assignment when both slots are the same
    Slot& to = PickSlot();
    const Slot& from = PickSlot();
    *to.spline = *from.spline;
    to.model = ReferencePolygon(from.model);
  }

  // Appends up to 32 points one by one, up to and past the count limit.
  void AppendRun() {
    g_operation = "append";
    Slot& slot = PickSlot();
    const int appends = 1 + in_.Byte() % 32;
    std::vector<float> point = ReadPoint(slot.model.D());
    for (int k = 0; k < appends; k++) {
      const bool full = slot.model.Count() >= ReferencePolygon::kMaxPoints;
      if (OverBudget(slot.model.Count() + 1)) break;
      // The caller's buffer is copied, so it is reused for the next point.
      ExpectThrown(Thrown([&] { slot.spline->Append_Control(point.data()); }), full,
                   kAppendMessage);
      if (!full) slot.model.Append(point.data());
      for (float& value : point) value = value * 0.5f + static_cast<float>(k);
    }
  }

  void SetControl() {
    g_operation = "set control";
    Slot& slot = PickSlot();
    const uint16_t i = in_.Index(slot.model.Count());
    const std::vector<float> point = ReadPoint(slot.model.D());
    const bool bad = i >= slot.model.Count();
    ExpectThrown(Thrown([&] { slot.spline->Set_Control(point.data(), i); }), bad, kSetMessage);
    if (!bad) slot.model.Set(i, point.data());
  }

  void DeleteControl() {
    g_operation = "delete control";
    Slot& slot = PickSlot();
    const uint16_t i = in_.Index(slot.model.Count());
    const bool bad = i >= slot.model.Count();
    ExpectThrown(Thrown([&] { slot.spline->Delete_Control(i); }), bad, kDeleteMessage);
    if (!bad) slot.model.Erase(i);
  }

  void ReadControl() {
    g_operation = "read control";
    Slot& slot = PickSlot();
    const uint16_t i = in_.Index(slot.model.Count());
    const bool bad = i >= slot.model.Count();
    GuardedBuffer out(slot.model.D());
    ExpectThrown(Thrown([&] { slot.spline->C(i, out.data()); }), bad, kIndexMessage);
    if (bad) {
      EXPECT(out.Untouched());
      return;
    }
    EXPECT(out.GuardsIntact());
    for (uint16_t j = 0; j < slot.model.D(); j++) EXPECT(Same(out[j], slot.model.Point(i)[j]));
  }

  void Evaluate(bool derivative) {
    g_operation = derivative ? "evaluate derivative" : "evaluate point";
    Slot& slot = PickSlot();
    const ReferencePolygon& model = slot.model;
    const float t = in_.Parameter(model.Count());
    const bool bad = !model.InDomain(t);
    GuardedBuffer out(model.D());
    const std::string thrown = Thrown([&] {
      if (derivative) {
        slot.spline->EvaluateDerivative(t, out.data());
      } else {
        slot.spline->EvaluatePoint(t, out.data());
      }
    });
    ExpectThrown(thrown, bad, kParameterMessage);
    if (bad) {
      EXPECT(out.Untouched());
      return;
    }
    EXPECT(out.GuardsIntact());
    for (uint16_t j = 0; j < model.D(); j++) {
      const ReferencePolygon::Expected expected = model.Evaluate(t, j, derivative);
      if (!expected.finite_inputs) {
        // An infinite or NaN coordinate cannot vanish from a weighted sum.
        EXPECT(!std::isfinite(out[j]));
      } else if (expected.moderate_inputs) {
        char detail[160];
        std::snprintf(detail, sizeof detail, "t=%.9g j=%u got %.9g expected %.17g +- %.3g",
                      static_cast<double>(t), j, static_cast<double>(out[j]), expected.value,
                      expected.bound);
        if (!std::isfinite(out[j])) Fail("curve value not finite:", detail);
        if (std::fabs(out[j] - expected.value) > expected.bound) Fail("curve value off:", detail);
      }
    }
  }

  void Refine() {
    g_operation = "refine";  // into another slot or into itself
    const Slot& from = PickSlot();
    Slot& to = PickSlot();
    const bool too_many = from.model.RefinedCount() > ReferencePolygon::kMaxPoints;
    if (OverBudget(from.model.RefinedCount())) return;
    ExpectThrown(Thrown([&] { from.spline->Refine(*to.spline); }), too_many, kRefineMessage);
    if (!too_many) to.model = from.model.Refined();
  }

  void WithinTolerance() {
    g_operation = "within tolerance";
    const Slot& slot = PickSlot();
    const float tol = in_.Value();
    bool flat = false;
    ExpectThrown(Thrown([&] { flat = slot.spline->Within_Tolerance(tol); }), false, "");
    EXPECT(flat == slot.model.Flat(tol));
  }

  void RefineTolerance() {
    g_operation = "refine to tolerance";
    const Slot& from = PickSlot();
    Slot& to = PickSlot();
    const float tol = in_.Value();
    std::optional<ReferencePolygon> expected = from.model.RefinedToTolerance(tol, kPointBudget);
    if (!expected) {
      skipped_ = true;  // a step would pass the point budget
      return;
    }
    ExpectThrown(Thrown([&] { from.spline->RefineTolerance(*to.spline, tol); }), false, "");
    to.model = std::move(*expected);
    EXPECT(to.model.Count() <= ReferencePolygon::kMaxPoints);
  }

  void FreeControls() {
    g_operation = "free controls";
    Slot& slot = PickSlot();
    slot.spline->Free_Controls();
    slot.model.Clear();
  }

  void CopyControls() {
    g_operation = "copy controls";
    Slot& slot = PickSlot();
    const std::size_t count = slot.model.Count();
    Rows rows = ReadPattern(slot.model.D(), count);
    rows.Lay(count);
    slot.spline->Copy_Controls(count == 0 ? nullptr : rows.pointers.data());
    slot.model.Clear();
    for (float* row : rows.pointers) slot.model.Append(row);
  }

  FuzzInput& in_;
  std::vector<Slot> slots_;
  bool named_[kSlots] = {};  // slots the current operation picked
  bool skipped_ = false;     // the current operation was over the point budget
};

}  // namespace

void Fail(const char* what, const char* detail) {
  std::fprintf(stderr, "spline fuzzer: %s %s\n  at operation %d (%s)\n", what, detail, g_step,
               g_operation);
  std::abort();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  g_step = 0;
  g_operation = "setup";
  FuzzInput in(data, size);
  Run_Session<Session>(in);
  return 0;
}
