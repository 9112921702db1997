// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/replace_answers.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "base/translation.h"
#include "cli/display_names.h"
#include "cli/interrupt.h"

namespace dotlink {

namespace {

enum class ERead { Line, End, Interrupted, Resumed };

// One line typed on standard input, without its newline.
ERead ReadLine(std::string* line) {
  for (;;) {
    if (!WaitForInput(STDIN_FILENO)) {
      if (InterruptRequested()) return ERead::Interrupted;
      if (SuspendIfRequested()) return ERead::Resumed;
      // Neither signal: the input cannot be waited on.
      return ERead::End;
    }
    char typed = 0;
    const ssize_t n = ::read(STDIN_FILENO, &typed, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return line->empty() ? ERead::End : ERead::Line;
    if (typed == '\n') return ERead::Line;
    line->push_back(typed);
  }
}

// The answer a line chooses: its digit, blanks around it allowed; false for
// anything else.
bool AnswerOf(const std::string& line, EReplaceAnswer* answer) {
  const std::size_t first = line.find_first_not_of(" \t");
  if (first == std::string::npos || line.find_first_not_of(" \t", first + 1) != std::string::npos)
    return false;
  switch (line[first]) {
    case '1':
      *answer = EReplaceAnswer::Replace;
      return true;
    case '2':
      *answer = EReplaceAnswer::Skip;
      return true;
    case '3':
      *answer = EReplaceAnswer::ReplaceAll;
      return true;
    case '4':
      *answer = EReplaceAnswer::SkipAll;
      return true;
    default:
      return false;
  }
}

}  // namespace

CReplaceAnswers::CReplaceAnswers(EReplace replace)
    : m_eReplace(replace),
      m_bTerminal(::isatty(STDIN_FILENO) == 1 && ::isatty(STDERR_FILENO) == 1) {}

EReplaceAnswer CReplaceAnswers::Answer(const batch_step::Ask& ask) {
  if (m_eReplace == EReplace::Always) return EReplaceAnswer::ReplaceAll;
  if (m_eReplace == EReplace::Never) return EReplaceAnswer::SkipAll;
  if (!m_bTerminal) {
    // Skip all: the batch asks no more, so this is said once.
    // TRANSLATORS: dotlink-cli -i without a terminal to ask the user on.
    std::fputs(Tr("No terminal to ask on: names that exist already are not replaced, as with "
                  "-n.\n"),
               stderr);
    return EReplaceAnswer::SkipAll;
  }
  const std::string name = EscapedForTerminal(ask.existing);
  // TRANSLATORS: dotlink-cli -i's question on the terminal: the window's
  // question ("NOTES.TXT exists already. Replace it?") and its four
  // answers ("Replace", "Skip", "Replace all", "Skip all"), each after the
  // digit the user types for it. Keep the digits.
  const char* withAnswers = Tr("%s 1 %s, 2 %s, 3 %s, 4 %s: ");
  const std::string question =
      Format(withAnswers, BatchReplaceQuestion(name).c_str(), Tr(kReplaceAnswer), Tr(kSkipAnswer),
             Tr(kReplaceAllAnswer), Tr(kSkipAllAnswer));
  for (;;) {
    std::fputs(question.c_str(), stderr);
    std::fflush(stderr);
    std::string line;
    switch (ReadLine(&line)) {
      case ERead::Line: {
        EReplaceAnswer answer = EReplaceAnswer::SkipAll;
        if (AnswerOf(line, &answer)) return answer;
        break;
      }
      case ERead::Resumed:
        std::fputc('\n', stderr);
        break;
      case ERead::End:
      case ERead::Interrupted:
        // The next line starts on a line of its own.
        std::fputc('\n', stderr);
        return EReplaceAnswer::SkipAll;
    }
  }
}

}  // namespace dotlink
