#pragma once
#include <memory>

namespace eng {

// A weak view of an owner's life: deferred callbacks hold one and do nothing
// once the owner is gone.
using LifeToken = std::weak_ptr<const void>;

class Lifetime {
 public:
  Lifetime() : alive_(std::make_shared<char>(0)) {}
  Lifetime(const Lifetime&) = delete;
  Lifetime& operator=(const Lifetime&) = delete;

  LifeToken token() const { return alive_; }
  bool alive() const { return alive_ != nullptr; }
  // Ends the life early (an object removed from the display tree is dead even
  // while its memory waits for the end of the frame).
  void end() { alive_.reset(); }

 private:
  std::shared_ptr<char> alive_;
};

inline bool isAlive(const LifeToken& t) { return !t.expired(); }

// Wraps a callback so that it runs only while the owner lives.
template <class F>
auto guarded(LifeToken token, F fn) {
  return [token = std::move(token), fn = std::move(fn)](auto&&... args) {
    if (!token.expired()) fn(std::forward<decltype(args)>(args)...);
  };
}

}  // namespace eng

namespace eng {
// Whether two tokens name the same owner (also after it died).
inline bool sameOwner(const LifeToken& a, const LifeToken& b) { return !a.owner_before(b) && !b.owner_before(a); }
// True for a token that was never bound to an owner (as opposed to one whose
// owner has died).
inline bool isUnbound(const LifeToken& t) { return sameOwner(t, LifeToken{}); }
// Owner-less callbacks always run; bound ones only while their owner lives.
inline bool ownerAlive(const LifeToken& t) { return isUnbound(t) || !t.expired(); }
}  // namespace eng
