/*
 * Sets the software rasterizer's thread count from the cores this process may run on, and steps
 * the arena size down when the median of a full window of timings is over budget, or up on trial
 * after enough windows within it.
 */
#include "frontend/ArenaScale.h"

#include <sched.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <thread>

namespace frontend {

// 1 core gives 2 threads, 4 give 8, and 8 or more give 16.
int SoftwareRasterizerThreads(int usableCores) { return std::clamp(usableCores * 2, 2, 16); }

void TuneSoftwareRasterizer() {
  if (std::getenv("LP_NUM_THREADS")) return;
  cpu_set_t set;
  CPU_ZERO(&set);
  int cores = sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 0;
  if (cores <= 0) cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  setenv("LP_NUM_THREADS", std::to_string(SoftwareRasterizerThreads(cores)).c_str(), 0);
}

bool ArenaScaleGovernor::Observe(double seconds) {
  window_.push_back(seconds);
  if (window_.size() < kWindow) return false;
  std::nth_element(window_.begin(), window_.begin() + kWindow / 2, window_.end());
  const double median = window_[kWindow / 2];
  window_.clear();
  if (median > kBudget) {
    // A failed trial doubles the wait before the next, up to kLongestWait, so the size does not
    // keep bouncing.
    if (trying_) wait_ = std::min(kLongestWait, wait_ * 2);
    trying_ = false;
    waited_ = 0;
    if (step_ + 1 >= kStepCount) return false;
    ++step_;
    return true;
  }
  if (trying_) {
    trying_ = false;  // the larger size fits: keep it
    wait_ = kFirstWait;
  }
  if (step_ == 0 || ++waited_ < wait_) return false;
  waited_ = 0;
  trying_ = true;
  --step_;
  return true;
}

}  // namespace frontend
