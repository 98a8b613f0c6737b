// SPDX-License-Identifier: GPL-3.0-or-later
// command_line.cpp -- reading the program's arguments and answering --help and --version.
#include "app/program/command_line.h"

#include <array>
#include <string_view>

#include "quellrun/version.h"

namespace quellrun {

namespace {

// One entry of the table below. TakesValue decides two things: whether an option without "=" takes
// the next word as its value, and whether an inline "=value" is accepted at all.
struct TQtOption {
  std::string_view Name;  // without its leading dashes
  bool TakesValue;
};

// The options QApplication and its platform plugins read themselves.
constexpr std::array<TQtOption, 19> kQtOptions = {{
    {"platform", true},     {"platformpluginpath", true}, {"platformtheme", true},
    {"plugin", true},       {"qwindowgeometry", true},    {"qwindowicon", true},
    {"qwindowtitle", true}, {"style", true},              {"stylesheet", true},
    {"session", true},      {"display", true},            {"geometry", true},
    {"title", true},        {"name", true},               {"reverse", false},
    {"widgetcount", false}, {"nograb", false},            {"dograb", false},
    {"sync", false},
}};

// Searches the table in order for an exact, case-sensitive match on the name with its dashes
// already stripped. Returns nullptr when the name is not listed, which makes ParseCommandLine
// refuse the argument; for example "-style=Fusion" is looked up as "style".
const TQtOption* FindQtOption(std::string_view name) {
  for (const TQtOption& o : kQtOptions)
    if (o.Name == name) return &o;
  return nullptr;
}

// "MS[:JITTER[:REPEAT]]", whole decimal numbers in range.
std::optional<quellrun::TSendDelay> ParseDelay(std::string_view text) {
  // Omitted fields stay zero, so "250" yields {250, 0, 0} and "250:20" yields {250, 20, 0}.
  std::uint32_t values[3] = {0, 0, 0};
  // The limit for each field by position: MS, JITTER, then REPEAT as a percentage.
  constexpr std::uint32_t limits[3] = {10000, 10000, 100};
  int count = 0;
  while (count < 3) {
    // A field is the text up to the next colon, or the rest when no colon remains, since substr
    // with npos takes all.
    const std::size_t colon = text.find(':');
    const std::string_view field = text.substr(0, colon);
    // An empty field ("250:" or "::") is refused, and so is one of more than five characters. This
    // cap keeps v at or below 99999, so the digit loop cannot overflow.
    if (field.empty() || field.size() > 5) return std::nullopt;
    std::uint32_t v = 0;
    for (char c : field) {
      if (c < '0' || c > '9') return std::nullopt;
      v = v * 10 + static_cast<std::uint32_t>(c - '0');
    }
    // The range check happens per field, so "10001" fails on MS and "250:20:101" fails on REPEAT.
    if (v > limits[count]) return std::nullopt;
    values[count++] = v;
    // No colon left means this was the last field; "250:20:5" returns {250, 20, 5}.
    if (colon == std::string_view::npos) return quellrun::TSendDelay{values[0], values[1], static_cast<int>(values[2])};
    text.remove_prefix(colon + 1);
  }
  // Reached only when a colon still follows the third field, as in "1:2:3:4" or "1:2:3:".
  return std::nullopt;  // a fourth field
}

}  // namespace

// Walks the arguments once. A help or version request, or any refusal, returns at once and drops
// whatever was parsed before it. A repeated --game-log or --arena-delay simply overwrites the
// earlier value.
TCommandLine ParseCommandLine(std::span<const char* const> arguments) {
  TCommandLine line;
  const auto refuse = [](std::string_view a) {
    TCommandLine r;
    r.Action = TCommandLineAction::Refuse;
    r.Unknown = std::string(a);
    return r;
  };
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    // A null entry reads as empty text, which has no dash and is refused.
    const std::string_view a = arguments[i] ? arguments[i] : "";
    // Only these exact spellings are checked before dash stripping. "-help" is instead looked up
    // as the Qt option "help", which is not listed, and is refused.
    if (a == "--help" || a == "-h" || a == "--version") {
      TCommandLine answer;
      answer.Action = a == "--version" ? TCommandLineAction::Version : TCommandLineAction::Help;
      return answer;
    }
    // Options take one dash or two, and a value after "=" or as the next word.
    std::string_view name = a;
    // Two dashes are tested before one. A lone "-" leaves an empty name, which is not in the table
    // and is refused.
    if (name.starts_with("--"))
      name.remove_prefix(2);
    else if (name.starts_with("-"))
      name.remove_prefix(1);
    else
      return refuse(a);  // the program takes no file or word
    // The split is at the first "=" only, so "--game-log=a=b" names the file "a=b".
    const std::size_t equals = name.find('=');
    const bool inlineValue = equals != std::string_view::npos;
    std::string_view value = inlineValue ? name.substr(equals + 1) : std::string_view();
    if (inlineValue) name = name.substr(0, equals);
    // The program's own options count only with two dashes; "-game-log" falls to the Qt table and
    // is refused.
    const bool own = a.starts_with("--") && (name == "game-log" || name == "arena-delay");
    const TQtOption* qt = own ? nullptr : FindQtOption(name);
    // Refused when the name is unknown, or when a value is given to an option that takes none,
    // such as "-reverse=1".
    if (!own && (!qt || (inlineValue && !qt->TakesValue))) return refuse(a);
    if ((own || qt->TakesValue) && !inlineValue) {
      // The next word is taken as the value whatever it looks like, so "--game-log --help" writes
      // the log to a file named "--help".
      if (i + 1 >= arguments.size() || arguments[i + 1] == nullptr) return refuse(a);  // its value is missing
      value = arguments[++i];
    }
    // Values of Qt options are not checked here; they are left for QApplication to read. An empty
    // file name ("--game-log=") is refused.
    if (name == "game-log" && own) {
      if (value.empty()) return refuse(a);
      line.GameLog = std::string(value);
    } else if (own) {
      // Any own option that is not game-log is arena-delay.
      const std::optional<quellrun::TSendDelay> delay = ParseDelay(value);
      if (!delay) return refuse(a);
      line.ArenaDelay = *delay;
    }
  }
  return line;
}

std::string VersionText() { return std::string("quellrun ") + QUELLRUN_VERSION + "\n"; }

std::string HelpText() {
  return "Usage: quellrun [option]\n"
         "Quellrun, an arcade game for a local network: opens the lobby, where you host a game\n"
         "or join one. Maps are read from maps/ in the working directory, or else from the\n"
         "installed maps.\n"
         "\n"
         "Options:\n"
         "  -h, --help                show this help and exit\n"
         "      --version             show the version and exit\n"
         "      --game-log FILE       write a record of the game (its players, every trail\n"
         "                            segment and explosion) to FILE when the program ends\n"
         "      --arena-delay MS[:JITTER[:REPEAT]]\n"
         "                            hold what the shared arena sends back MS +- JITTER\n"
         "                            milliseconds and send REPEAT percent of it twice, to\n"
         "                            try the game over a slow network\n"
         "\n"
         "Qt's standard options are understood as well, for example -platform NAME,\n"
         "-style NAME, -display NAME and -reverse.\n";
}

std::optional<int> AnswerCommandLine(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
  // Skips argv[0]. With argc 0 or 1 the span is empty; with argc 3 it holds argv[1] and argv[2].
  const std::span<const char* const> arguments(argv + (argc > 0 ? 1 : 0), static_cast<std::size_t>(argc > 1 ? argc - 1 : 0));
  const TCommandLine line = ParseCommandLine(arguments);
  switch (line.Action) {
    case TCommandLineAction::Run: return std::nullopt;
    case TCommandLineAction::Help: out << HelpText() << std::flush; return 0;
    case TCommandLineAction::Version: out << VersionText() << std::flush; return 0;
    case TCommandLineAction::Refuse:
      // A refused line gets status 2, with the message and the help written to err rather than
      // out.
      err << "quellrun: unknown option or argument: " << line.Unknown << "\n\n" << HelpText() << std::flush;
      return 2;
  }
  // Not reached for any of the four enumerators; it keeps every path returning a value.
  return std::nullopt;
}

}  // namespace quellrun
