// Lock states for terminals that cannot show the PC's: the program keeps
// them, so that paging-off by Scroll Lock and the yell's lights still work.
#include "common/keyboard/keyboard_locks_kept.h"

namespace yakka {
namespace {

class KeptKeyboardLocks : public KeyboardLocks {
 public:
  explicit KeptKeyboardLocks(const LockStates& initial) : states_(initial) {}
  LockStates read() override { return states_; }
  void set(const LockStates& states) override { states_ = states; }

 private:
  LockStates states_;
};

}  // namespace

std::unique_ptr<KeyboardLocks> OpenKeptKeyboardLocks(const LockStates& initial) {
  return std::make_unique<KeptKeyboardLocks>(initial);
}

}  // namespace yakka
