// The store writer's rules, shared with the kill harness that checks its work: what each
// preference save writes and which wallet change follows a given wallet state.
#pragma once
#include <cstdio>
#include <string>

namespace lunder_stress {

inline constexpr const char* kCounterKey = "stress.counter";
inline constexpr const char* kTextKey = "stress.text";
inline constexpr const char* kCheckKey = "stress.check";
inline constexpr int kProducts = 3000;
inline constexpr int kPrice = 2;
inline constexpr int kGrant = 3;

// Texts of varying length (up to a few KB), so saves span several database pages.
inline std::string PrefText(int counter) {
  if (counter == 0) return "";
  return "text-" + std::to_string(counter) + "-" +
         std::string(static_cast<std::size_t>(counter % 997) * 3, static_cast<char>('a' + counter % 26));
}
inline int PrefCheck(int counter) { return counter == 0 ? 0 : (counter * 7919) % 1000003; }

inline std::string ProductId(int index) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "p%05d", index);
  return buf;
}

struct WalletState {
  int balance = 0;
  int owned = 0;
  bool operator==(const WalletState&) const = default;
};

// Buys the next item when the balance covers it, else adds credits. A purchase changes
// both numbers in one transaction: a state with only one of them changed is half-applied.
inline WalletState NextWalletState(WalletState s) {
  if (s.balance >= kPrice && s.owned < kProducts) return {s.balance - kPrice, s.owned + 1};
  return {s.balance + kGrant, s.owned};
}

// The run the writer keeps in round `counter`: its loops rise and fall so the best runs and
// the latest are different ones, and its replay is a blob of varying size it can check.
inline int RunLoops(int counter) { return (counter * 37) % 101; }
inline std::string RunReplay(int counter) {
  return "replay-" + std::to_string(counter) + std::string(static_cast<std::size_t>(counter % 211) * 9, 'r');
}

}  // namespace lunder_stress
