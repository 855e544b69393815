// The signals that end the suite. Each one is caught and noted, and the suite's waits answer it
// by ending through the same path as leaving from the menu: the terminal is given back, print
// jobs are settled, and only then does the process end, by the same signal, so whoever started
// the suite sees how it ended. Its handler and its global stand here, beside the terminal
// guard's; it needs no terminal (a session without one ends by the same signals), so it
// includes nothing of the terminal and is a library of its own (weather_endings).
#pragma once

#include <functional>

namespace weather {

// Thrown at a wait once an ending signal has come: the suite ends.
struct SuiteEnding {
  int signal;
};

class EndingSignals {
 public:
  // Catches every signal whose default would end the process, except those that report a fault
  // of the process itself (a crash gives the terminal back and ends at once) and SIGPIPE, which
  // the suite's writes answer where they happen.
  EndingSignals();
  // The signals get their defaults back.
  ~EndingSignals();
  EndingSignals(const EndingSignals&) = delete;
  EndingSignals& operator=(const EndingSignals&) = delete;

  // The first ending signal that came, or 0.
  static int received();
  // Whether another ending signal came after this call: a second one (Ctrl-C again) cuts short
  // what the ending still waits for.
  static std::function<bool()> anotherComes();
  // Readable once an ending signal came (never drained): a wait that polls it wakes at once.
  static int wakeFd();
  // Called from the handler, when the suite has not answered two signals and a third comes: it
  // must give the terminal back with async-signal-safe calls only. The process then ends at once.
  static void setEmergencyExit(void (*giveBack)());

  // Ends the process by the signal that ended the suite, as its default does; returns when no
  // ending signal came.
  static void endByReceivedSignal();
};

// Where a wait stands with the ending signals: throws SuiteEnding once one has come.
void answerEndingSignals();

}  // namespace weather
