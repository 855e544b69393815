// The decoder that turns a terminal's input bytes into the console's keys, and sets apart the
// terminal's replies to questions asked of it. It is pure: bytes and the time they came in, keys
// and replies out.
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
// A control string (ESC P, ESC _, ESC ], ESC X, ESC ^) that stops coming for this long is dropped:
// a reply split by a slow link still arrives whole, and input that only looked like the start of
// one (Alt and a letter, with keys typed right after) is not swallowed for good. Its opening bytes
// alone wait only the Escape timeout: they are Alt and that letter as often as a reply.
inline constexpr std::int64_t kStringTimeoutMs = 500;
// The longest reply handed out, framing included; a longer control string is dropped whole.
inline constexpr std::size_t kMaxReply = 4096;

class KeyDecoder {
 public:
  // `extra` holds sequences the terminal's terminfo entry lists (for example "\x1bOA" for Up),
  // tried besides the built-in ones of the xterm, linux, rxvt and screen/tmux families.
  explicit KeyDecoder(std::vector<std::pair<std::string, Key>> extra = {});

  // Typed characters arrive in ISO 8859-1, one byte each (the locale's set), not in UTF-8.
  void readLatin1(bool latin1) { latin1_ = latin1; }

  // The terminal was asked questions and its replies may come until `untilMs`: a started
  // "ESC [", "ESC _" or "ESC P" that can still grow into a reply is held until it ends or that
  // time comes, however slowly the link delivers it, instead of counting as Escape and typed
  // characters after the Escape timeout. A lone Escape still waits only the Escape timeout.
  void expectReplies(std::int64_t untilMs) { repliesUntilMs_ = untilMs; }
  // The answers are in (or no longer awaited): held bytes wait only their own timeouts again.
  void stopExpectingReplies() { repliesUntilMs_ = kNotExpecting; }

  // Takes bytes read at time `nowMs`, appends every key they complete to `out` and every reply
  // of the terminal to `replies`, each whole, as its bytes came: the control strings (DCS, APC,
  // OSC with their ST or BEL) and the CSI reports "CSI ? ... c" (device attributes), "CSI ... t"
  // (window and cell sizes), "CSI ? ... S" (graphics geometry) and "CSI ... $ y" (mode states).
  // A reply is never a key, however late it comes; SOS and PM strings are dropped. A reply also
  // wins over a terminfo sequence that is its beginning (an entry listing "ESC [" for Up): such
  // a sequence is the key only once the bytes after it can no longer make a reply, or nothing
  // followed it in time.
  void feed(std::string_view bytes, std::int64_t nowMs, std::vector<Key>& out,
            std::vector<std::string>& replies);
  // Called when time has passed without bytes: a held Escape whose time is up becomes keys.
  void tick(std::int64_t nowMs, std::vector<Key>& out, std::vector<std::string>& replies);
  // The same, for a caller that asked the terminal nothing: replies are dropped.
  void feed(std::string_view bytes, std::int64_t nowMs, std::vector<Key>& out);
  void tick(std::int64_t nowMs, std::vector<Key>& out);
  // Milliseconds from `nowMs` until tick() can settle the held bytes; -1 when nothing is held.
  int msUntilDeadline(std::int64_t nowMs) const;

 private:
  static constexpr std::int64_t kNotExpecting = INT64_MIN;
  static constexpr std::size_t kNoEntry = SIZE_MAX;

  // Where the held bytes stand. `escape`, `csi`, `linuxFunction` and `ss3` are sequences still
  // growing; `decided` is one the built-in rules have ended but that may still grow into an
  // `extra` one; `skip` throws away the rest of a sequence too long to hold; `mouseReport`
  // throws away the raw bytes of an old-style mouse report; `string` holds a control string and
  // `stringEscape` one whose last byte was Escape, which may begin its ST. A `csi` sequence or a
  // string's opening bytes may hold back an entry's key they equal or start with (heldEntry_).
  enum class State : std::uint8_t {
    ground,
    escape,
    csi,
    linuxFunction,
    ss3,
    decided,
    skip,
    mouseReport,
    string,
    stringEscape
  };
  enum class Verdict : std::uint8_t { more, complete, broken };
  struct Out {
    std::vector<Key>& keys;
    std::vector<std::string>& replies;
  };

  void step(unsigned char byte, std::int64_t nowMs, Out& out);
  void stepGround(unsigned char byte, bool afterCr, std::int64_t nowMs, Out& out);
  void stepUtf8(unsigned char byte, std::int64_t nowMs, Out& out);
  void stepString(unsigned char byte, std::int64_t nowMs, Out& out);
  void endString(Out& out);
  void expireString(Out& out);
  Key bareStringKey() const;
  std::int64_t deadlineMs() const;
  void stepSequence(unsigned char byte, std::int64_t nowMs, Out& out);
  Verdict advance(unsigned char byte);
  void resolve(std::size_t end, bool complete, std::int64_t nowMs, Out& out);
  void resolveToEntry(std::int64_t nowMs, Out& out);
  void expire(Out& out);
  bool holding() const { return state_ != State::ground || utf8Needed_ > 0; }
  bool mayBeReply() const;
  std::size_t exactExtra() const;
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
  std::string reply_;             // a control string so far, from its Escape on
  bool replyTooLong_ = false;     // the control string outgrew kMaxReply and is being dropped
  std::int64_t heldSinceMs_ = 0;  // when the held bytes last grew
  // An entry's sequence that the held bytes begin with, kept back while they may still grow into
  // a reply: its index in `extra_` and its length (kNoEntry when there is none).
  std::size_t heldEntry_ = kNoEntry;
  std::size_t heldEntryEnd_ = 0;
  std::int64_t repliesUntilMs_ = kNotExpecting;
  bool latin1_ = false;
  bool afterCr_ = false;
  std::int64_t crMs_ = 0;
};

}  // namespace weather
