// The decoder that turns a terminal's input bytes into the console's keys. It is pure: bytes
// and the time they came in, keys out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "shell/key.h"

namespace weather {

// A lone Escape byte counts as the Escape key once this long has passed with no follow-up.
inline constexpr std::int64_t kEscapeTimeoutMs = 25;

class KeyDecoder {
 public:
  // `extra` holds sequences the terminal's terminfo entry lists (for example "\x1bOA" for Up),
  // tried besides the built-in ones of the xterm, linux, rxvt and screen/tmux families.
  explicit KeyDecoder(std::vector<std::pair<std::string, Key>> extra = {});

  // Takes bytes read at time `nowMs` and appends every key they complete to `out`.
  void feed(std::string_view bytes, std::int64_t nowMs, std::vector<Key>& out);
  // Called when time has passed without bytes: a held Escape whose time is up becomes keys.
  void tick(std::int64_t nowMs, std::vector<Key>& out);
  // Milliseconds from `nowMs` until tick() can give a key; -1 when nothing is held.
  int msUntilDeadline(std::int64_t nowMs) const;

 private:
  // Where the held bytes stand. `escape`, `csi`, `linuxFunction` and `ss3` are sequences still
  // growing; `decided` is one the built-in rules have ended but that may still grow into an
  // `extra` one; `skip` throws away the rest of a sequence too long to hold; `mouseReport`
  // throws away the raw bytes of an old-style mouse report.
  enum class State : std::uint8_t {
    ground,
    escape,
    csi,
    linuxFunction,
    ss3,
    decided,
    skip,
    mouseReport
  };
  enum class Verdict : std::uint8_t { more, complete, broken };

  void step(unsigned char byte, std::int64_t nowMs, std::vector<Key>& out);
  void stepGround(unsigned char byte, bool afterCr, std::int64_t nowMs, std::vector<Key>& out);
  void stepUtf8(unsigned char byte, std::int64_t nowMs, std::vector<Key>& out);
  void stepSequence(unsigned char byte, std::int64_t nowMs, std::vector<Key>& out);
  Verdict advance(unsigned char byte);
  void resolve(std::size_t end, bool complete, std::int64_t nowMs, std::vector<Key>& out);
  void expire(std::vector<Key>& out);
  bool holding() const { return state_ != State::ground || utf8Needed_ > 0; }
  const Key* exactExtra() const;
  bool extendsToExtra() const;

  std::vector<std::pair<std::string, Key>> extra_;  // sorted by sequence, one key per sequence
  std::string sequence_;                            // held bytes, starting with Escape
  State state_ = State::ground;
  bool digitsOnly_ = false;  // a CSI's parameters so far are all digits
  std::size_t decidedEnd_ = 0;
  bool decidedComplete_ = false;
  char32_t utf8Value_ = 0;
  int utf8Needed_ = 0;  // continuation bytes still to come
  int utf8Length_ = 0;
  int reportBytesLeft_ = 0;       // raw bytes of a mouse report still to come
  std::int64_t heldSinceMs_ = 0;  // when the held bytes last grew
  bool afterCr_ = false;
  std::int64_t crMs_ = 0;
};

}  // namespace weather
