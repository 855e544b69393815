// The ending signals in a child process of the test's own: they are noted rather than obeyed,
// a file size limit's repeats count once, and a suite that leaves two endings unanswered is
// ended at the third by the first signal, with the terminal's emergency exit called first.
#include "terminal/endings.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace weather {
namespace {

int reportTo = -1;

void emergencyExit() {
  (void)!::write(reportTo, "E", 1);
}

TEST(EndingSignals, AreNotedAndAnsweredOnlyWhenTheSuiteCannotAnswerThem) {
  int report[2];
  ASSERT_EQ(::pipe(report), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(report[0]);
    reportTo = report[1];
    const rlimit noCore{0, 0};  // the limit signal's default leaves a core file
    ::setrlimit(RLIMIT_CORE, &noCore);
    EndingSignals endings;
    EndingSignals::setEmergencyExit(emergencyExit);
    ::raise(SIGXFSZ);
    const std::function<bool()> another = EndingSignals::anotherComes();
    for (int i = 0; i < 4; ++i) ::raise(SIGXFSZ);  // every write past the limit raises it
    bool answered = false;
    try {
      answerEndingSignals();
    } catch (const SuiteEnding& ending) {
      answered = ending.signal == SIGXFSZ;
    }
    const char noted = answered && !another() ? 'n' : 'x';
    (void)!::write(reportTo, &noted, 1);
    ::raise(SIGINT);  // the second: the suite would cut its waits short
    const char second = another() ? 's' : 'x';
    (void)!::write(reportTo, &second, 1);
    ::raise(SIGINT);  // the third: the suite is stuck
    ::_exit(0);
  }
  ::close(report[1]);
  std::string said;
  char byte = 0;
  while (::read(report[0], &byte, 1) == 1) said += byte;
  ::close(report[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_EQ(said, "nsE");
  ASSERT_TRUE(WIFSIGNALED(status)) << status;
  EXPECT_EQ(WTERMSIG(status), SIGXFSZ);
}

}  // namespace
}  // namespace weather
