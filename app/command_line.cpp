// command_line.cpp -- reading the program's arguments and answering --help and --version.
#include "app/command_line.h"

#include <array>
#include <string_view>

#include "quellrun/version.h"

namespace {

// One option Qt reads itself, and whether it needs a value, either after "=" or as the next
// argument.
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

// A linear search over kQtOptions by exact, case-sensitive name; returns null for any name Qt does
// not know.
const TQtOption* FindQtOption(std::string_view name) {
  for (const TQtOption& o : kQtOptions)
    if (o.Name == name) return &o;
  return nullptr;
}

}  // namespace

// Arguments are read from left to right, and the first decision returns. So "foo --help" is
// refused at "foo", while "-style fusion --help" asks for help.
TCommandLine ParseCommandLine(std::span<const char* const> arguments) {
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    // A null entry reads as empty. An empty argument has no dash, so it is refused with an empty
    // Unknown.
    const std::string_view a = arguments[i] ? arguments[i] : "";
    if (a == "--help" || a == "-h") return {TCommandLineAction::Help, {}};
    if (a == "--version") return {TCommandLineAction::Version, {}};
    // Qt takes its options with one dash or two, and a value after "=" or as the next word.
    std::string_view name = a;
    if (name.starts_with("--"))
      name.remove_prefix(2);
    else if (name.starts_with("-"))
      name.remove_prefix(1);
    else
      return {TCommandLineAction::Refuse, std::string(a)};  // the program takes no file or word
    // "--style=fusion" leaves the name "style" with an inline value. "-reverse=1" is refused,
    // because reverse takes no value.
    const std::size_t equals = name.find('=');
    const bool inlineValue = equals != std::string_view::npos;
    if (inlineValue) name = name.substr(0, equals);
    const TQtOption* qt = FindQtOption(name);
    if (!qt || (inlineValue && !qt->TakesValue)) return {TCommandLineAction::Refuse, std::string(a)};
    if (qt->TakesValue && !inlineValue) {
      // A value-taking option that ends the list, such as a lone trailing "-style", has no value
      // and is refused.
      if (i + 1 >= arguments.size()) return {TCommandLineAction::Refuse, std::string(a)};  // its value is missing
      // The next argument is skipped as the value whatever it looks like, so in "-style --help"
      // the word "--help" is the style's name and asks for no help.
      ++i;
    }
  }
  // Every argument was either a known Qt option or the value of one.
  return {};
}

std::string VersionText() { return std::string("quellrun ") + QUELLRUN_VERSION + "\n"; }

std::string HelpText() {
  return "Usage: quellrun [option]\n"
         "Quellrun, an arcade game for a local network: opens the lobby, where you host a game\n"
         "or join one. Maps are read from maps/ in the working directory, or else from the\n"
         "installed maps.\n"
         "\n"
         "Options:\n"
         "  -h, --help     show this help and exit\n"
         "      --version  show the version and exit\n"
         "\n"
         "Qt's standard options are understood as well, for example -platform NAME,\n"
         "-style NAME, -display NAME and -reverse.\n";
}

std::optional<int> AnswerCommandLine(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
  // argv[0] is the program's name and is left out. An argc of 0 or 1 gives an empty list.
  const std::span<const char* const> arguments(argv + (argc > 0 ? 1 : 0), static_cast<std::size_t>(argc > 1 ? argc - 1 : 0));
  const TCommandLine line = ParseCommandLine(arguments);
  switch (line.Action) {
    case TCommandLineAction::Run: return std::nullopt;
    case TCommandLineAction::Help: out << HelpText() << std::flush; return 0;
    case TCommandLineAction::Version: out << VersionText() << std::flush; return 0;
    // A refusal writes the unknown argument and the help to `err` and exits with status 2. Help
    // and version write to `out` and exit with 0.
    case TCommandLineAction::Refuse:
      err << "quellrun: unknown option or argument: " << line.Unknown << "\n\n" << HelpText() << std::flush;
      return 2;
  }
  // Reached only when Action holds a value outside the enumerators.
  return std::nullopt;
}
