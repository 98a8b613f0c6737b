// SPDX-License-Identifier: GPL-3.0-or-later
// app_command_line_test.cpp -- the program's command line: --help and --version answered
// before the program starts, Qt's own options let through, anything else refused.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/program/command_line.h"
#include "quellrun/version.h"

using namespace quellrun;

namespace {

// Arguments are given without the program's name. By the cases, Qt's options pass with one dash or
// two and with their values, --version or --help decides when it comes first, and anything
// unknown, a missing value or an extra field refuses.
TEST(CommandLine, ArgumentsGiveTheirAction) {
  using A = TCommandLineAction;
  const struct {
    std::vector<const char*> arguments;
    A action;
  } cases[] = {
      {{}, A::Run},
      {{"--help"}, A::Help},
      {{"-h"}, A::Help},
      {{"--version"}, A::Version},
      {{"-platform", "offscreen"}, A::Run},
      {{"--platform=offscreen", "-reverse"}, A::Run},
      {{"-style", "Fusion", "--version"}, A::Version},
      {{"--version", "--help"}, A::Version},  // the first decides
      {{"--bogus"}, A::Refuse},
      {{"-version"}, A::Refuse},
      {{"arena.map"}, A::Refuse},
      {{"-platform"}, A::Refuse},  // its value is missing
      {{"-reverse=yes"}, A::Refuse},
      {{"--bogus", "--help"}, A::Refuse},
      {{"--game-log", "round.txt"}, A::Run},
      {{"--game-log"}, A::Refuse},  // its value is missing
      {{"--game-log="}, A::Refuse},
      {{"--arena-delay=20:10"}, A::Run},
      {{"--arena-delay", "20:10:5"}, A::Run},
      {{"--arena-delay", "20:10:5:1"}, A::Refuse},
      {{"--arena-delay", "-5"}, A::Refuse},
      {{"--arena-delay", "20:x"}, A::Refuse},
      {{"--arena-delay", "20:10:101"}, A::Refuse},
      {{"--arena-delay", "99999"}, A::Refuse},
      {{"-game-log", "x"}, A::Refuse},
  };
  // `shown` joins the arguments so a failing expectation names its case.
  for (const auto& c : cases) {
    std::string shown;
    for (const char* a : c.arguments) shown += std::string(a) + " ";
    EXPECT_EQ(ParseCommandLine(c.arguments).Action, c.action) << shown;
  }
}

// Values come either as a separate argument or after "=", and may sit among Qt's options;
// "20:10:5" splits into the delay, the jitter and the duplicate percent.
TEST(CommandLine, TheGameLogAndTheArenaDelayAreTakenWithTheirValues) {
  const std::vector<const char*> args = {"--arena-delay", "20:10:5", "-platform", "offscreen", "--game-log=/tmp/r.txt"};
  const TCommandLine line = ParseCommandLine(args);
  EXPECT_EQ(line.Action, TCommandLineAction::Run);
  EXPECT_EQ(line.GameLog, "/tmp/r.txt");
  EXPECT_EQ(line.ArenaDelay.DelayMs, 20u);
  EXPECT_EQ(line.ArenaDelay.JitterMs, 10u);
  EXPECT_EQ(line.ArenaDelay.DuplicatePercent, 5);
  // With no arguments at all the arena delay stays inactive.
  EXPECT_FALSE(ParseCommandLine(std::vector<const char*>{}).ArenaDelay.Active());
}

// Here argv includes the program's name. No status means the program goes on to run; an answer
// gives 0 on standard output, and a refusal gives 2 with the message and the help on standard
// error.
TEST(CommandLine, AnswersGoToTheRightStreamWithTheirStatus) {
  const struct {
    std::vector<const char*> argv;
    std::optional<int> status;
    std::string out, err;
  } cases[] = {
      {{"quellrun"}, std::nullopt, "", ""},
      {{"quellrun", "--version"}, 0, std::string("quellrun ") + QUELLRUN_VERSION + "\n", ""},
      {{"quellrun", "--help"}, 0, HelpText(), ""},
      {{"quellrun", "-x"}, 2, "", "quellrun: unknown option or argument: -x\n\n" + HelpText()},
  };
  for (const auto& c : cases) {
    std::ostringstream out, err;
    // The last argument labels the case in any failure message.
    EXPECT_EQ(AnswerCommandLine(static_cast<int>(c.argv.size()), c.argv.data(), out, err), c.status) << c.argv.back();
    EXPECT_EQ(out.str(), c.out) << c.argv.back();
    EXPECT_EQ(err.str(), c.err) << c.argv.back();
  }
  // The help names every option the program has.
  for (const char* option : {"-h, --help", "--version", "-platform"})
    EXPECT_NE(HelpText().find(option), std::string::npos) << option;
}

// Runs the built program with `arguments` where no window can be made: no display, and a
// Qt platform that does not exist (making the application object would end the program
// with Qt's fatal error).
struct TRun {
  // -1 stands for a run that did not end with an exit status, such as one ended by a signal.
  int status = -1;
  std::string out, err;
};
TRun RunProgram(const std::string& arguments) {
  // The process id keeps the output files of concurrent test runs apart.
  const std::string base = ::testing::TempDir() + "quellrun_cli_" + std::to_string(::getpid());
  // ulimit -c 0 keeps the expected fatal end from leaving a core file; env -u removes both display
  // variables; the arguments are pasted unquoted, so the shell splits them.
  const std::string command = "ulimit -c 0; env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=no-such-platform '" QUELLRUN_BINARY_DIR
                              "/app/quellrun' " + arguments + " >'" + base + ".out' 2>'" + base + ".err'";
  TRun run;
  const int raw = std::system(command.c_str());
  // std::system returns a wait status, decoded here into the exit code.
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  // Reads a whole file in binary, so the bytes are compared exactly as written.
  const auto slurp = [](const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  run.out = slurp(base + ".out");
  run.err = slurp(base + ".err");
  std::remove((base + ".out").c_str());
  std::remove((base + ".err").c_str());
  return run;
}

// Since the Qt platform cannot exist, an exit status of 0 with the exact expected output shows
// each answer was given before the application object was made.
TEST(CommandLine, TheProgramAnswersWithoutMakingItsApplication) {
  const TRun version = RunProgram("--version");
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, VersionText());
  EXPECT_EQ(version.err, "");
  const TRun help = RunProgram("--help");
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out, HelpText());
  const TRun bogus = RunProgram("--bogus");
  EXPECT_EQ(bogus.status, 2);
  EXPECT_EQ(bogus.out, "");
  EXPECT_EQ(bogus.err, "quellrun: unknown option or argument: --bogus\n\n" + HelpText());
  // Without an option the program does make its application, which cannot start here.
  EXPECT_NE(RunProgram("").status, 0);
}

}  // namespace
