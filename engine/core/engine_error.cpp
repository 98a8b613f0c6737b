// SPDX-License-Identifier: GPL-3.0-or-later
// engine_error.cpp -- filling the engine's message formats.
#include "engine/core/engine_error.h"

namespace quellrun {

// Each "%s" or "%d" takes the next text, and a "%" followed by anything else is copied as it is.
std::string FormatMessage(std::string_view format, std::initializer_list<std::string> args) {
  std::string out;
  auto next = args.begin();
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] == '%' && i + 1 < format.size() && (format[i + 1] == 's' || format[i + 1] == 'd')) {
      // Surplus placeholders vanish and surplus texts go unused; "%s-%s" with {"a"} gives "a-".
      if (next != args.end()) out += *next++;
      ++i;
      continue;
    }
    out += format[i];
  }
  return out;
}

}  // namespace quellrun
