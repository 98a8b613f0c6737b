// SPDX-License-Identifier: GPL-3.0-or-later
// command_line.h -- the program's command line: --help and --version are answered before
// any window or socket exists; Qt's own options are left for the application object.
#pragma once
#include <optional>
#include <ostream>
#include <span>
#include <string>

#include "net/datagram_socket.h"

namespace quellrun {

// What the command line asks for.
enum class TCommandLineAction {
  Run,      // start the program
  Help,     // print the help and end
  Version,  // print the version and end
  Refuse,   // an option or argument the program does not know: the help to stderr, end
};

struct TCommandLine {
  TCommandLineAction Action = TCommandLineAction::Run;
  std::string Unknown;  // the first argument not understood (Refuse)
  // --game-log FILE: the game's record is written to FILE when the program ends.
  std::string GameLog;
  // --arena-delay MS[:JITTER[:REPEAT%]]: what the shared arena sends is held back MS +-
  // JITTER milliseconds, and REPEAT percent of it goes out twice (to try a slow network).
  quellrun::TSendDelay ArenaDelay;
};

// Reads the arguments after the program name. The first --help or --version decides;
// --game-log and --arena-delay take a value (after "=" or as the next word); a delay that
// is not MS[:JITTER[:REPEAT]] with MS and JITTER at most 10000 and REPEAT at most 100 is refused;
// Qt's standard options (-platform NAME, -style NAME, -display NAME, -reverse, ...) are
// accepted with their values and left to the application object.
TCommandLine ParseCommandLine(std::span<const char* const> arguments);

// "quellrun <version>" and the help listing the options, each ending with a line feed.
std::string VersionText();
std::string HelpText();

// Answers what the command line asks for before the program starts: prints the version or
// the help to `out`, or a refusal and the help to `err`. Returns the exit status when the
// program must end here (0, or 2 for a refused command line); nothing when it should run.
std::optional<int> AnswerCommandLine(int argc, const char* const* argv, std::ostream& out, std::ostream& err);

}  // namespace quellrun
