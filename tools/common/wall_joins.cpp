// SPDX-License-Identifier: GPL-3.0-or-later
// wall_joins.cpp -- which wall picture joins which neighbours, and drawn layouts turned into map text.
#include "tools/common/wall_joins.h"

#include <algorithm>
#include <array>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace quellrun {

namespace {

// The joins of brick pictures 1 to 16 (stone picture n + 16 joins as brick picture n).
constexpr std::array<TWallJoins, 16> kJoins = {{
    {false, true, false, false},  // 1: down
    {false, false, false, true},  // 2: right
    {false, false, true, true},   // 3: left, right
    {false, false, true, false},  // 4: left
    {true, true, false, false},   // 5: up, down
    {false, true, false, true},   // 6: down, right
    {false, true, true, false},   // 7: down, left
    {false, false, false, false}, // 8: none
    {true, false, false, false},  // 9: up
    {true, false, false, true},   // 10: up, right
    {true, false, true, false},   // 11: up, left
    {false, true, true, true},    // 12: down, left, right
    {true, false, true, true},    // 13: up, left, right
    {true, true, false, true},    // 14: up, down, right
    {true, true, true, false},    // 15: up, down, left
    {true, true, true, true},     // 16: all four
}};

char LayoutFamily(char c) {
  if (c == '#') return 'B';
  if (c == 'O') return 'S';
  return 0;
}

}  // namespace

int JoinedWallNumber(TWallFamily family, TWallJoins joins) {
  for (std::size_t i = 0; i < kJoins.size(); ++i)
    if (kJoins[i] == joins) return static_cast<int>(i) + 1 + (family == TWallFamily::Stone ? 16 : 0);
  return 0;  // unreachable: the table holds all sixteen combinations
}

TWallJoins JoinsOfWall(int number) {
  if (number < 1 || number > 32) throw std::out_of_range("wall picture number out of range");
  return kJoins[static_cast<std::size_t>((number - 1) % 16)];
}

std::string MapFromLayout(std::string_view layout) {
  std::vector<std::string> rows;
  std::istringstream in{std::string(layout)};
  std::string line;
  bool sized = false;
  long s1 = 0, s2 = 0;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind("//", 0) == 0) continue;  // a comment line of the layout
    if (rows.empty() && !sized && line.rfind("size ", 0) == 0) {
      std::istringstream sizes(line.substr(5));
      if (!(sizes >> s1 >> s2)) throw std::invalid_argument("bad size line: " + line);
      sized = true;
      continue;
    }
    rows.push_back(line);
  }
  std::size_t width = 0;
  for (const std::string& r : rows) width = std::max(width, r.size());
  for (std::string& r : rows) r.resize(width, ' ');
  if (!sized) {
    s1 = static_cast<long>(width) - 1;
    s2 = static_cast<long>(rows.size()) - 1;
  }

  auto familyAt = [&](long row, long column) -> char {
    if (row < 0 || column < 0 || row >= static_cast<long>(rows.size()) || column >= static_cast<long>(width)) return 0;
    return LayoutFamily(rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)]);
  };

  std::string text = std::to_string(s1) + "\n" + std::to_string(s2) + "\n";
  for (long r = 0; r < static_cast<long>(rows.size()); ++r) {
    std::string out;
    for (long c = 0; c < static_cast<long>(width); ++c) {
      const char ch = rows[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
      if (ch == '.' || ch == ' ') {
        out += ' ';
      } else if (ch == 'A') {
        out += 'A';
      } else if (const char family = LayoutFamily(ch)) {
        const TWallJoins joins{familyAt(r - 1, c) == family, familyAt(r + 1, c) == family,
                               familyAt(r, c - 1) == family, familyAt(r, c + 1) == family};
        out += static_cast<char>(32 + JoinedWallNumber(family == 'B' ? TWallFamily::Brick : TWallFamily::Stone, joins));
      } else {
        throw std::invalid_argument("unknown layout character '" + std::string(1, ch) + "' in row " + std::to_string(r));
      }
    }
    text += out + "\n";
  }
  return text;
}

}  // namespace quellrun
