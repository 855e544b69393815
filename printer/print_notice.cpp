// The wording of the printer's notices, and the plain-text rule every notice line passes.
#include "printer/print_notice.h"

#include <cstdint>

#include "printer/print_files.h"
#include "shell/utf8.h"

namespace weather {

namespace {

// The part of a reason kept in a notice, in characters: lp's whole word on a refusal.
constexpr std::size_t kReasonLength = 200;

// 1 gives "1 print job"; any other count, 0 included, gives the plural.
std::string jobsText(int count) {
  return std::to_string(count) + (count == 1 ? " print job" : " print jobs");
}

// "a", "a and b", "a, b and c".
std::string listText(const std::vector<std::string>& items) {
  std::string text;
  for (std::size_t i = 0; i < items.size(); ++i) {
    // Every separator goes before an item: " and " before the last, ", " before the others. For
    // {a, b, c}: "a", then ", b", then " and c". An empty list gives an empty string.
    if (i > 0) text += i + 1 == items.size() ? " and " : ", ";
    text += items[i];
  }
  return text;
}

std::string isAre(int count) {
  return count == 1 ? " is" : " are";
}

// A character at the start of a text: how many bytes it takes (1 for a byte that starts no
// well-formed UTF-8 sequence), and whether a terminal shows it as it is.
struct Character {
  std::size_t length;
  bool printable;
};

// A malformed byte counts as one unprintable character, so the text still moves on by one byte and
// that byte becomes a single '?'.
Character firstCharacter(std::string_view text) {
  const Utf8Character read = firstUtf8Character(text);
  if (!read.wellFormed) return {1, false};
  // Printable: no C0 control, no DEL, no C1 control (U+0080-U+009F).
  return {read.length, (read.code >= 0x20 && read.code < 0x7F) || read.code > 0x9F};
}

std::string noFileText(const PrintReport& report) {
  return report.tried.empty() ? "no file could be written"
                              : listText(report.tried) + " could not be written";
}

}  // namespace

// Counts characters, not bytes, and each unprintable one becomes one '?'. Text of at most `limit`
// characters comes back whole; longer text keeps limit-3 characters plus "...", the ellipsis
// replacing the last three. Example: limit 5, "abcdefg" gives "ab...". With a limit under 3 the
// result can be only "...".
std::string plainLine(std::string_view text, std::size_t limit) {
  std::string line;
  std::size_t characters = 0;
  while (!text.empty()) {
    if (characters == limit) {
      // Room for the ellipsis: the last three characters give way to it.
      for (int dropped = 0; dropped < 3 && !line.empty(); ++dropped) {
        // Continuation bytes are removed first so a multi-byte character is dropped whole, never
        // cut in two.
        while (!line.empty() && isUtf8Continuation(static_cast<unsigned char>(line.back()))) {
          line.pop_back();
        }
        if (!line.empty()) line.pop_back();
      }
      return line + "...";
    }
    const Character character = firstCharacter(text);
    if (character.printable) {
      line.append(text.substr(0, character.length));
    } else {
      line += '?';
    }
    text.remove_prefix(character.length);
    ++characters;
  }
  return line;
}

std::string durationText(std::chrono::milliseconds span) {
  // Whole seconds read in seconds, anything else in milliseconds: 2000 gives "2 s", 1500 gives
  // "1500 ms", 0 gives "0 s".
  if (span.count() % 1000 == 0) return std::to_string(span.count() / 1000) + " s";
  return std::to_string(span.count()) + " ms";
}

std::string waitingNotice(std::chrono::milliseconds bound, std::size_t outstanding) {
  return "waiting up to " + durationText(bound) + " for the printer to take " +
         std::to_string(outstanding) + " print job" + (outstanding == 1 ? "" : "s") +
         " (Ctrl-C stops waiting)";
}

std::string printNotice(const PrintReport& report) {
  const int missed = report.kept + report.held + report.lost;
  // An empty string means there is nothing to tell.
  if (missed == 0) return {};
  std::string text = "the printer could not take " + jobsText(missed);
  if (!report.reason.empty()) text += " (" + plainLine(report.reason, kReasonLength) + ")";
  const std::string noFile = noFileText(report);
  const std::string held = " kept in " + report.heldIn + " until a later start can write a file";
  // Three cases where every missed job went the same way, then a mixed one. Example: kept 2, lost
  // 1 gives "the printer could not take 3 print jobs; 2 are in X, 1 lost: " followed by the
  // no-file text.
  if (report.held == 0 && report.lost == 0) {
    text += (missed == 1 ? "; it is in " : "; they are in ") + listText(report.keptIn);
  } else if (report.kept == 0 && report.held == 0) {
    text += (missed == 1 ? ", and it is lost: " : ", and they are lost: ") + noFile;
  } else if (report.kept == 0 && report.lost == 0) {
    text += (missed == 1 ? "; it is" : "; they are") + held + ": " + noFile;
  } else {
    std::vector<std::string> parts;
    if (report.kept > 0) {
      parts.push_back(std::to_string(report.kept) + isAre(report.kept) + " in " +
                      listText(report.keptIn));
    }
    if (report.held > 0) parts.push_back(std::to_string(report.held) + isAre(report.held) + held);
    if (report.lost > 0) parts.push_back(std::to_string(report.lost) + " lost");
    text += "; ";
    for (std::size_t i = 0; i < parts.size(); ++i) text += (i > 0 ? ", " : "") + parts[i];
    text += ": " + noFile;
  }
  return text;
}

std::string journalNotice(const PrintReport& report) {
  const int missed = report.copied + report.unprotected;
  // Counts jobs copied at once and jobs kept nowhere; none gives an empty string.
  if (missed == 0) return {};
  std::string text = "the journal could not keep " + jobsText(missed);
  if (!report.journalProblem.empty()) {
    text += " (" + plainLine(report.journalProblem, kReasonLength) + ")";
  }
  const std::string copiedTo = listText(report.copiedTo);
  if (report.unprotected == 0) {
    return text + (missed == 1 ? ", so it was put in " : ", so they were put in ") + copiedTo +
           " at once";
  }
  const std::string nowhere = " kept nowhere while the printer had ";
  // Only unprotected jobs reach here when copied is zero; otherwise both counts are named, copied
  // first.
  if (report.copied == 0) {
    return text +
           (missed == 1 ? ", and it was" + nowhere + "it: "
                        : ", and they were" + nowhere + "them: ") +
           noFileText(report);
  }
  return text + ": " + std::to_string(report.copied) + (report.copied == 1 ? " was" : " were") +
         " put in " + copiedTo + " at once, " + std::to_string(report.unprotected) +
         (report.unprotected == 1 ? " was" : " were") + nowhere +
         (report.unprotected == 1 ? "it: " : "them: ") + noFileText(report);
}

std::string recoveryNotice(const Recovery& recovery) {
  // Jobs found after an abrupt end: moved out of the journal, or left in it.
  const int found = recovery.moved + recovery.left;
  if (found == 0) return {};
  std::string text = jobsText(found) + " left by a session that ended without warning";
  if (recovery.left == 0) {
    return text + (found == 1 ? " is now in " : " are now in ") + listText(recovery.movedTo);
  }
  if (recovery.moved > 0) {
    text += ": " + std::to_string(recovery.moved) + isAre(recovery.moved) + " now in " +
            listText(recovery.movedTo) + ", " + std::to_string(recovery.left) +
            isAre(recovery.left) + " still in " + recovery.journal;
  } else {
    text += (found == 1 ? " is still in " : " are still in ") + recovery.journal;
  }
  // The closing remark is added only when some job is still in the journal, as the reason it
  // stayed there.
  return text + " (no " + std::string(kFallbackFileName) + " could be written)";
}

std::string foreignNotice(const Recovery& recovery) {
  // Files that only look like jobs are counted separately and never moved; zero gives an empty
  // string.
  if (recovery.foreign == 0) return {};
  if (recovery.foreign == 1) {
    return "1 file in " + recovery.journal +
           " is named like a print job but is none the suite wrote; it was left where it is";
  }
  return std::to_string(recovery.foreign) + " files in " + recovery.journal +
         " are named like print jobs but are none the suite wrote; they were left where they are";
}

}  // namespace weather
