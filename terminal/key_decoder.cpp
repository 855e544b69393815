// The key decoder: a byte-at-a-time state machine. Whatever cannot be decided yet (an Escape
// that may start a sequence, part of a UTF-8 character) is held, at most kMaxSequence bytes, and
// settled by the next byte or by the Escape timeout; a control string is held up to kMaxReply
// bytes until its end. While replies are expected, the start of one is held until they no longer
// are. Every byte is looked at a bounded number of times, so any stream decodes in linear time
// and fixed memory.
#include "terminal/key_decoder.h"

#include <algorithm>
#include <array>
#include <climits>

#include "shell/cp437.h"
#include "shell/utf8.h"

namespace weather {

namespace {

// The longest sequence held; longer ones are thrown away to their final byte. Room for the
// longest device-attributes reply seen (xterm's, 37 bytes) several times over.
constexpr std::size_t kMaxSequence = 128;
// Ctrl+@ sends byte 0; the PC reports that key as the extended code 3.
constexpr std::uint8_t kNulScan = 3;
constexpr std::uint8_t kShiftTabScan = 15;

constexpr unsigned char kEsc = 0x1B;

// The old mouse report, sent by a terminal whose mouse tracking an earlier program left on:
// these bytes, then the button and the column and row as three raw bytes of any value.
constexpr std::string_view kMouseReport = "\x1b[M";
constexpr int kMouseReportBytes = 3;

// The bytes after Escape that open a control string: DCS, APC, OSC, SOS and PM.
bool opensString(unsigned char b) {
  return b == 'P' || b == '_' || b == ']' || b == 'X' || b == '^';
}

// A whole CSI sequence that a terminal sends only as a reply to a question: device attributes
// "CSI ? ... c", window and cell sizes "CSI ... t", graphics geometry "CSI ? ... S" and mode
// states "CSI ... $ y". No key ends that way ("CSI 1;2 S" is Shift+F4, so S needs the "?").
bool isCsiReply(std::string_view sequence) {
  if (sequence.size() < 3 || sequence[1] != '[' || sequence[2] == '[') return false;
  const std::string_view parameters = sequence.substr(2, sequence.size() - 3);
  const bool questionMark = !parameters.empty() && parameters[0] == '?';
  switch (sequence.back()) {
    case 't':
      return true;
    case 'c':
    case 'S':
      return questionMark;
    case 'y':
      return !parameters.empty() && parameters.back() == '$';
    default:
      return false;
  }
}

Key ordinaryKey(char c) {
  return Key(1, c);
}

bool isParameter(unsigned char b) {
  return b >= 0x30 && b <= 0x3F;
}
bool isIntermediate(unsigned char b) {
  return b >= 0x20 && b <= 0x2F;
}
bool isFinal(unsigned char b) {
  return b >= 0x40 && b <= 0x7E;
}

// Whether `sequence` (Escape and at least one byte) can still grow into a reply: a CSI sequence
// not yet ended (any may still end in "t"), or the opening bytes of a DCS or APC string, the
// kinds of reply the terminal's questions get.
bool mayBecomeReply(std::string_view sequence) {
  if (sequence.size() < 2 || static_cast<unsigned char>(sequence[0]) != kEsc) return false;
  if (sequence[1] == 'P' || sequence[1] == '_') return sequence.size() == 2;
  if (sequence[1] != '[') return false;
  bool digitsOnly = true;
  for (std::size_t i = 2; i < sequence.size(); ++i) {
    const auto b = static_cast<unsigned char>(sequence[i]);
    if (i == 2 && b == '[') return false;               // the linux console's function keys
    if (b == '$' && digitsOnly && i > 2) return false;  // rxvt's Shift-modified keys end there
    if (!isParameter(b) && !isIntermediate(b)) return false;
    if (b < '0' || b > '9') digitsOnly = false;
  }
  return true;
}

// The key for the number of a "CSI n ~" sequence (rxvt ends the same numbers with ^, $ or @
// for Ctrl, Shift or both; the modifiers are not told apart).
Key tildeKey(int n) {
  switch (n) {
    case 1:
    case 7:
      return specialKey(scan::home);
    case 2:
      return specialKey(scan::insert);
    case 3:
      return specialKey(scan::del);
    case 4:
    case 8:
      return specialKey(scan::end);
    case 5:
      return specialKey(scan::pageUp);
    case 6:
      return specialKey(scan::pageDown);
    case 23:
      return specialKey(scan::f11);
    case 24:
      return specialKey(scan::f12);
    default:
      break;
  }
  if (n >= 11 && n <= 15) return specialKey(static_cast<std::uint8_t>(scan::f1 + n - 11));
  if (n >= 17 && n <= 21) return specialKey(static_cast<std::uint8_t>(scan::f1 + 5 + n - 17));
  return {};
}

// Keys ended by a letter, shared by CSI and SS3: arrows, Home and End (xterm), rxvt's modified
// arrows in lower case, and F1-F4.
Key letterKey(unsigned char final) {
  switch (final) {
    case 'A':
    case 'a':
      return specialKey(scan::up);
    case 'B':
    case 'b':
      return specialKey(scan::down);
    case 'C':
    case 'c':
      return specialKey(scan::right);
    case 'D':
    case 'd':
      return specialKey(scan::left);
    case 'H':
      return specialKey(scan::home);
    case 'F':
      return specialKey(scan::end);
    case 'P':
    case 'Q':
    case 'R':
    case 'S':
      return specialKey(static_cast<std::uint8_t>(scan::f1 + final - 'P'));
    default:
      return {};
  }
}

Key decodeCsi(std::string_view parameters, unsigned char final) {
  // Private parameters mark reports (mouse, mode replies), never keys.
  if (!parameters.empty() && parameters[0] >= 0x3C) return {};
  if (final == '~' || final == '^' || final == '$' || final == '@') {
    // Only the first parameter names the key; a second one is the modifier.
    int n = 0;
    std::size_t digits = 0;
    for (char c : parameters) {
      if (c < '0' || c > '9') break;
      n = std::min(n * 10 + (c - '0'), 1000);
      ++digits;
    }
    return digits == 0 ? Key{} : tildeKey(n);
  }
  if (final == 'Z') return specialKey(kShiftTabScan);
  return letterKey(final);
}

Key decodeSs3(unsigned char final) {
  // The numeric keypad in application mode.
  if (final == 'M') return ordinaryKey(kEnter);
  if (final == 'X') return ordinaryKey('=');
  if (final >= 'j' && final <= 'y') return ordinaryKey("*+,-./0123456789"[final - 'j']);
  return letterKey(final);
}

// `sequence` is complete by the built-in rules: Escape and one printable byte, or a whole CSI or
// SS3 sequence. An empty key means the sequence names no key.
Key decodeSequence(std::string_view sequence) {
  const auto second = static_cast<unsigned char>(sequence[1]);
  const auto final = static_cast<unsigned char>(sequence.back());
  if (sequence.size() == 2) return ordinaryKey(static_cast<char>(second));  // an Alt chord
  if (second == 'O') return decodeSs3(final);
  if (sequence.size() == 4 && sequence[2] == '[') {
    // The linux console's F1-F5.
    if (final >= 'A' && final <= 'E')
      return specialKey(static_cast<std::uint8_t>(scan::f1 + final - 'A'));
    return {};
  }
  return decodeCsi(sequence.substr(2, sequence.size() - 3), final);
}

// The key for a typed character. Bytes 1-31 and 127 are control keys here (Enter, Escape,
// Ctrl+letters), so a typed symbol whose byte is one of them, such as a pasted arrow that is
// byte 27, gives '?' rather than pressing a key the user never pressed.
Key typedKey(char32_t cp) {
  const std::uint8_t b = unicodeToCp437(cp);
  if (b < 0x20 || b == 0x7F) return ordinaryKey('?');
  return ordinaryKey(static_cast<char>(b));
}

}  // namespace

KeyDecoder::KeyDecoder(std::vector<std::pair<std::string, Key>> extra) {
  // Only sequences that begin with Escape are taken: a terminal entry naming a single byte (say
  // Backspace for Left) would take that byte from the key it already is.
  std::erase_if(extra, [](const auto& entry) {
    const std::string& s = entry.first;
    return s.size() < 2 || s.size() > kMaxSequence || static_cast<unsigned char>(s[0]) != kEsc ||
           entry.second.empty();
  });
  std::stable_sort(extra.begin(), extra.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  // When a sequence is listed twice, the first listing counts.
  extra.erase(std::unique(extra.begin(), extra.end(),
                          [](const auto& a, const auto& b) { return a.first == b.first; }),
              extra.end());
  extra_ = std::move(extra);
  sequence_.reserve(kMaxSequence);
}

void KeyDecoder::feed(std::string_view bytes, std::int64_t nowMs, std::vector<Key>& keys,
                      std::vector<std::string>& replies) {
  Out out{keys, replies};
  // Whatever was held and timed out before these bytes came stands on its own.
  tick(nowMs, keys, replies);
  for (char c : bytes) step(static_cast<unsigned char>(c), nowMs, out);
}

void KeyDecoder::tick(std::int64_t nowMs, std::vector<Key>& keys,
                      std::vector<std::string>& replies) {
  Out out{keys, replies};
  while (holding() && nowMs >= deadlineMs()) expire(out);
}

void KeyDecoder::feed(std::string_view bytes, std::int64_t nowMs, std::vector<Key>& keys) {
  std::vector<std::string> dropped;
  feed(bytes, nowMs, keys, dropped);
}

void KeyDecoder::tick(std::int64_t nowMs, std::vector<Key>& keys) {
  std::vector<std::string> dropped;
  tick(nowMs, keys, dropped);
}

int KeyDecoder::msUntilDeadline(std::int64_t nowMs) const {
  if (!holding()) return -1;
  const std::int64_t left = deadlineMs() - nowMs;
  return static_cast<int>(std::clamp<std::int64_t>(left, 0, INT_MAX));
}

void KeyDecoder::step(unsigned char byte, std::int64_t nowMs, Out& out) {
  const bool afterCr = afterCr_;
  afterCr_ = false;
  if (state_ == State::mouseReport) {
    // A report's bytes look like typed characters; they are never keys.
    heldSinceMs_ = nowMs;
    if (--reportBytesLeft_ == 0) state_ = State::ground;
    return;
  }
  if (state_ == State::string || state_ == State::stringEscape) {
    stepString(byte, nowMs, out);
    return;
  }
  if (state_ == State::skip) {
    if (isParameter(byte) || (isIntermediate(byte) && !(byte == '$' && digitsOnly_))) {
      if (byte < '0' || byte > '9') digitsOnly_ = false;
      heldSinceMs_ = nowMs;
      return;
    }
    state_ = State::ground;
    // The final byte ends the thrown-away sequence; anything else is a byte of its own.
    if (isFinal(byte) || byte == '$') return;
  }
  if (state_ != State::ground) return stepSequence(byte, nowMs, out);
  if (utf8Needed_ > 0) return stepUtf8(byte, nowMs, out);
  stepGround(byte, afterCr, nowMs, out);
}

void KeyDecoder::stepGround(unsigned char byte, bool afterCr, std::int64_t nowMs, Out& out) {
  switch (byte) {
    case kEsc:
      sequence_.assign(1, static_cast<char>(kEsc));
      state_ = State::escape;
      heldEntry_ = kNoEntry;
      heldSinceMs_ = nowMs;
      return;
    case '\r':
      afterCr_ = true;
      crMs_ = nowMs;
      out.keys.push_back(ordinaryKey(kEnter));
      return;
    case '\n':
      // A terminal that sends CR LF for Enter gives one key; a LF long after the CR is its own.
      if (afterCr && nowMs - crMs_ < kEscapeTimeoutMs) return;
      out.keys.push_back(ordinaryKey(kEnter));
      return;
    case 0x7F:
    case 0x08:
      out.keys.push_back(ordinaryKey(kBackspace));
      return;
    case 0x00:
      out.keys.push_back(specialKey(kNulScan));
      return;
    default:
      break;
  }
  if (byte < 0x80) {
    out.keys.push_back(ordinaryKey(static_cast<char>(byte)));
    return;
  }
  if (latin1_) {
    // One byte a character; 0x80-0x9F are controls there, never typed.
    out.keys.push_back(byte >= 0xA0 ? typedKey(byte) : ordinaryKey('?'));
    return;
  }
  // A UTF-8 lead byte. C0, C1 and F5-F7 can only start overlong or out-of-range characters, but
  // they are taken with their continuation bytes so the whole bad sequence gives one '?'.
  utf8Length_ = utf8Length(byte);
  if (utf8Length_ == 0) {
    // A stray continuation byte or a byte UTF-8 never uses.
    out.keys.push_back(ordinaryKey('?'));
    return;
  }
  utf8Value_ = utf8LeadBits(byte, utf8Length_);
  utf8Needed_ = utf8Length_ - 1;
  heldSinceMs_ = nowMs;
}

void KeyDecoder::stepUtf8(unsigned char byte, std::int64_t nowMs, Out& out) {
  if (!isUtf8Continuation(byte)) {
    // Cut short: the partial character is one bad sequence, and this byte starts afresh.
    utf8Needed_ = 0;
    out.keys.push_back(ordinaryKey('?'));
    step(byte, nowMs, out);
    return;
  }
  utf8Value_ = utf8Continue(utf8Value_, byte);
  heldSinceMs_ = nowMs;
  if (--utf8Needed_ > 0) return;
  out.keys.push_back(isUtf8Character(utf8Value_, utf8Length_) ? typedKey(utf8Value_)
                                                              : ordinaryKey('?'));
}

KeyDecoder::Verdict KeyDecoder::advance(unsigned char byte) {
  switch (state_) {
    case State::escape:
      if (byte == '[') {
        state_ = State::csi;
        digitsOnly_ = true;
        return Verdict::more;
      }
      if (byte == 'O') {
        state_ = State::ss3;
        digitsOnly_ = false;
        return Verdict::more;
      }
      if (opensString(byte)) {
        state_ = State::string;
        return Verdict::more;
      }
      return byte >= 0x20 && byte <= 0x7E ? Verdict::complete : Verdict::broken;
    case State::csi:
      if (sequence_.size() == 3 && byte == '[') {
        state_ = State::linuxFunction;
        return Verdict::more;
      }
      // rxvt ends Shift-modified keys with '$', which is otherwise an intermediate byte; it
      // follows a bare number there, and only there is it taken as the end.
      if (byte == '$' && digitsOnly_ && sequence_.size() > 3) return Verdict::complete;
      if (isParameter(byte) || isIntermediate(byte)) {
        if (byte < '0' || byte > '9') digitsOnly_ = false;
        return Verdict::more;
      }
      return isFinal(byte) ? Verdict::complete : Verdict::broken;
    case State::linuxFunction:
      return byte >= 0x20 && byte <= 0x7E ? Verdict::complete : Verdict::broken;
    case State::ss3:
      if (isParameter(byte) || isIntermediate(byte)) return Verdict::more;
      return isFinal(byte) ? Verdict::complete : Verdict::broken;
    default:
      return Verdict::broken;
  }
}

void KeyDecoder::stepSequence(unsigned char byte, std::int64_t nowMs, Out& out) {
  sequence_.push_back(static_cast<char>(byte));
  heldSinceMs_ = nowMs;
  if (!extra_.empty()) {
    if (const std::size_t entry = exactExtra(); entry != kNoEntry) {
      if (!mayBecomeReply(sequence_)) {
        out.keys.push_back(extra_[entry].second);
        sequence_.clear();
        state_ = State::ground;
        heldEntry_ = kNoEntry;
        return;
      }
      // The entry's key, unless the bytes after it make a reply.
      heldEntry_ = entry;
      heldEntryEnd_ = sequence_.size();
    }
  }
  if (state_ == State::decided) {
    if (!extendsToExtra()) resolve(decidedEnd_, decidedComplete_, nowMs, out);
    return;
  }
  const Verdict verdict = advance(byte);
  if (heldEntry_ != kNoEntry && state_ != State::string) {
    const bool reply = verdict == Verdict::complete && isCsiReply(sequence_);
    const bool growing =
        verdict == Verdict::more && sequence_.size() < kMaxSequence && mayBecomeReply(sequence_);
    // No reply after all: the entry's key counts, as if it had been taken at once.
    if (!reply && !growing) return resolveToEntry(nowMs, out);
    if (reply) heldEntry_ = kNoEntry;
  }
  if (verdict == Verdict::more) {
    if (state_ == State::string) {
      reply_.assign(sequence_);
      replyTooLong_ = false;
      sequence_.clear();
      return;
    }
    if (sequence_.size() >= kMaxSequence) {
      sequence_.clear();
      state_ = State::skip;
    }
    return;
  }
  const bool complete = verdict == Verdict::complete;
  const std::size_t end = complete ? sequence_.size() : sequence_.size() - 1;
  if (extendsToExtra()) {
    state_ = State::decided;
    decidedEnd_ = end;
    decidedComplete_ = complete;
    return;
  }
  resolve(end, complete, nowMs, out);
}

void KeyDecoder::resolve(std::size_t end, bool complete, std::int64_t nowMs, Out& out) {
  State next = State::ground;
  if (complete && std::string_view(sequence_).substr(0, end) == kMouseReport) {
    next = State::mouseReport;
    reportBytesLeft_ = kMouseReportBytes;
  } else if (complete && isCsiReply(std::string_view(sequence_).substr(0, end))) {
    out.replies.emplace_back(sequence_, 0, end);
  } else if (complete) {
    Key key = decodeSequence(std::string_view(sequence_).substr(0, end));
    if (!key.empty()) out.keys.push_back(std::move(key));
  } else if (end == 1 && static_cast<unsigned char>(sequence_[1]) == kEsc) {
    // Escape twice: the first is the Escape key; the second may start a sequence.
    out.keys.push_back(ordinaryKey(kEscape));
  }
  // Otherwise a lone Escape before a byte that cannot follow it is an Alt chord and only the
  // byte counts; a CSI or SS3 sequence cut short is dropped whole.
  std::array<char, kMaxSequence> rest;
  const std::size_t restSize = sequence_.size() - end;
  std::copy(sequence_.begin() + static_cast<std::ptrdiff_t>(end), sequence_.end(), rest.begin());
  sequence_.clear();
  state_ = next;
  for (std::size_t i = 0; i < restSize; ++i) step(static_cast<unsigned char>(rest[i]), nowMs, out);
}

void KeyDecoder::resolveToEntry(std::int64_t nowMs, Out& out) {
  out.keys.push_back(extra_[heldEntry_].second);
  std::array<char, kMaxSequence> rest;
  const std::size_t restSize = sequence_.size() - heldEntryEnd_;
  std::copy(sequence_.begin() + static_cast<std::ptrdiff_t>(heldEntryEnd_), sequence_.end(),
            rest.begin());
  sequence_.clear();
  state_ = State::ground;
  heldEntry_ = kNoEntry;
  for (std::size_t i = 0; i < restSize; ++i) step(static_cast<unsigned char>(rest[i]), nowMs, out);
}

void KeyDecoder::expire(Out& out) {
  switch (state_) {
    case State::ground:
      // Only a partial UTF-8 character is held.
      utf8Needed_ = 0;
      out.keys.push_back(ordinaryKey('?'));
      return;
    case State::skip:
    case State::mouseReport:
      // The rest of a report cut short never comes: nothing of it is a key.
      state_ = State::ground;
      return;
    case State::string:
    case State::stringEscape:
      expireString(out);
      return;
    case State::decided:
      // The bytes after the decided part arrived at the same time, so they are due as well.
      resolve(decidedEnd_, decidedComplete_, heldSinceMs_, out);
      return;
    default:
      // An entry's key held back in case a reply grew out of it: none did.
      if (heldEntry_ != kNoEntry) return resolveToEntry(heldSinceMs_, out);
      // An Escape with nothing or only part of a sequence after it: the user pressed Escape (a
      // terminal sends a whole sequence at once), and the partial bytes are dropped.
      sequence_.clear();
      state_ = State::ground;
      out.keys.push_back(ordinaryKey(kEscape));
      return;
  }
}

void KeyDecoder::stepString(unsigned char byte, std::int64_t nowMs, Out& out) {
  heldSinceMs_ = nowMs;
  if (state_ == State::stringEscape) {
    if (byte == '\\') {
      reply_ += "\x1b\\";
      endString(out);
      return;
    }
    // An Escape that does not begin ST cuts the string short, as in a terminal's own parser: the
    // string is dropped and the Escape starts a sequence of its own.
    const bool bare = reply_.size() == 2;
    if (bare) out.keys.push_back(bareStringKey());
    reply_.clear();
    sequence_.assign(1, static_cast<char>(kEsc));
    state_ = State::escape;
    heldEntry_ = kNoEntry;
    stepSequence(byte, nowMs, out);
    return;
  }
  if (byte == kEsc) {
    state_ = State::stringEscape;
    return;
  }
  if (byte == '\a' && reply_[1] == ']') {
    reply_ += '\a';
    endString(out);
    return;
  }
  if (reply_.size() < kMaxReply) {
    reply_ += static_cast<char>(byte);
  } else {
    replyTooLong_ = true;  // the rest is still taken in, up to the end, and dropped
  }
}

void KeyDecoder::endString(Out& out) {
  const bool kept = reply_[1] != 'X' && reply_[1] != '^';  // SOS and PM answer nothing
  if (kept && !replyTooLong_ && reply_.size() <= kMaxReply) out.replies.push_back(reply_);
  reply_.clear();
  state_ = State::ground;
}

void KeyDecoder::expireString(Out& out) {
  // Escape and a string's opening byte alone, with nothing after them in time: the user typed
  // an Alt chord (and maybe Escape after it). Anything longer was a reply cut short by the link,
  // dropped whole, its Escape with it.
  const bool bare = reply_.size() == 2;
  const bool escapeAfter = state_ == State::stringEscape;
  if (bare) out.keys.push_back(bareStringKey());
  reply_.clear();
  state_ = State::ground;
  heldEntry_ = kNoEntry;
  if (bare && escapeAfter) {
    sequence_.assign(1, static_cast<char>(kEsc));
    state_ = State::escape;
  }
}

// A string's opening bytes alone, settled as a key: the entry's key they are, else Alt and the
// opening letter.
Key KeyDecoder::bareStringKey() const {
  return heldEntry_ != kNoEntry ? extra_[heldEntry_].second : ordinaryKey(reply_[1]);
}

std::int64_t KeyDecoder::deadlineMs() const {
  const bool inString = state_ == State::string || state_ == State::stringEscape;
  const std::int64_t own =
      heldSinceMs_ + (inString && reply_.size() > 2 ? kStringTimeoutMs : kEscapeTimeoutMs);
  return mayBeReply() ? std::max(own, repliesUntilMs_) : own;
}

// The held bytes are a CSI sequence still growing, or a DCS or APC string: a reply may come of
// them.
bool KeyDecoder::mayBeReply() const {
  if (state_ == State::csi) return true;
  const bool inString = state_ == State::string || state_ == State::stringEscape;
  return inString && (reply_[1] == 'P' || reply_[1] == '_');
}

std::size_t KeyDecoder::exactExtra() const {
  auto it =
      std::lower_bound(extra_.begin(), extra_.end(), sequence_,
                       [](const auto& entry, const std::string& s) { return entry.first < s; });
  if (it == extra_.end() || it->first != sequence_) return kNoEntry;
  return static_cast<std::size_t>(it - extra_.begin());
}

bool KeyDecoder::extendsToExtra() const {
  // The first listed sequence not before the held bytes is the only candidate to start with them.
  auto it =
      std::lower_bound(extra_.begin(), extra_.end(), sequence_,
                       [](const auto& entry, const std::string& s) { return entry.first < s; });
  return it != extra_.end() && it->first.size() > sequence_.size() &&
         it->first.compare(0, sequence_.size(), sequence_) == 0;
}

}  // namespace weather
