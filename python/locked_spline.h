// The spline behind one Python `bspline.Spline`, with the lock that lets
// threads share it.
//
// The library allows const operations on one spline from several threads at
// once, and nothing else at the same time as an edit. Python threads take
// turns on the GIL, but the module lets go of the GIL for long evaluations,
// so each spline carries a shared/exclusive lock: readers share it, an edit
// has it alone.
//
// The two rules that keep the GIL and the lock from waiting on each other:
// nobody waits for the lock while holding the GIL, and nobody waits for the
// GIL while holding the lock. So a call first tries the lock with the GIL
// held (the usual case: nobody else has it); when the lock is busy, or when
// the work is long, it lets go of the GIL, waits for the lock and does the
// work without the GIL. Either way the lock is released before the GIL is
// taken back. The work given to Read and Write therefore touches no Python
// object: it gets the spline and C++ buffers prepared beforehand.
#ifndef PYTHON_LOCKED_SPLINE_H
#define PYTHON_LOCKED_SPLINE_H

#include <pybind11/pybind11.h>
#include <bspline/cubic_bspline.h>
#include <bspline/segment_index.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <utility>

// Whether a call may keep the GIL while it works: short work keeps it, so
// that small calls cost no more than they must.
enum class Gil { kKeep, kRelease };

class LockedSpline {
 public:
  // A spline made by CubicBspline's constructor of the same arguments.
  template <class... Arguments>
  explicit LockedSpline(Arguments&&... arguments)
      : spline_(std::forward<Arguments>(arguments)...),
        dimension_(spline_.D()),
        closed_(spline_.Loop()) {}
  LockedSpline(const LockedSpline&) = delete;
  LockedSpline& operator=(const LockedSpline&) = delete;

  // The dimension and the closed flag never change: the module edits points
  // but never replaces a polygon in place, so these need no lock.
  uint16_t Dimension() const { return dimension_; }
  bool Closed() const { return closed_; }

  // The spline of an object that no other thread can reach yet, to fill it
  // before it is handed to Python.
  CubicBspline& Unpublished() { return spline_; }

  // Runs work(const CubicBspline&) with the lock shared and returns its result.
  template <class Work>
  auto Read(Gil gil, Work&& work) const {
    return Locked<std::shared_lock<std::shared_mutex>>(gil, [&] { return work(spline_); });
  }

  // Runs work(CubicBspline&) with the lock held alone and returns its result.
  // Any edit drops the segment index, which then answers for the old curve.
  template <class Work>
  auto Write(Work&& work) {
    return Locked<std::unique_lock<std::shared_mutex>>(Gil::kKeep, [&] {
      index_.reset();
      return work(spline_);
    });
  }

  // The segment index of the spline, for nearest-point queries: built by
  // the first query after an edit and kept until the next one. For the
  // work of Read only (spline is the one it was given). Readers may ask at
  // once, so the index has a mutex of its own; the first builds it.
  std::shared_ptr<const SegmentIndex> Index(const CubicBspline& spline) const {
    const std::lock_guard<std::mutex> guard(index_mutex_);
    if (!index_) index_ = std::make_shared<const SegmentIndex>(spline);
    return index_;
  }

 private:
  template <class Lock, class Work>
  auto Locked(Gil gil, Work&& work) const {
    if (gil == Gil::kKeep) {
      Lock lock(mutex_, std::try_to_lock);
      if (lock.owns_lock()) return work();
    }
    pybind11::gil_scoped_release without_gil;
    // Declared after without_gil, so released before the GIL is taken back.
    Lock lock(mutex_);
    return work();
  }

  CubicBspline spline_;
  const uint16_t dimension_;
  const bool closed_;
  mutable std::shared_mutex mutex_;
  mutable std::mutex index_mutex_;
  mutable std::shared_ptr<const SegmentIndex> index_;
};

#endif
