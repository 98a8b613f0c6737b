// SPDX-License-Identifier: GPL-3.0-or-later
// wall_joins.h -- which wall picture joins which neighbours, and drawn layouts turned into map text.
#pragma once
#include <string>
#include <string_view>

namespace quellrun {

// The two families of wall pictures: 1 to 16 bricks, 17 to 32 stone slabs.
enum class TWallFamily { Brick, Stone };

// The sides on which a wall picture runs its pattern to the edge.
struct TWallJoins {
  bool Up = false;
  bool Down = false;
  bool Left = false;
  bool Right = false;
  bool operator==(const TWallJoins&) const = default;
};

// The wall picture number (1 to 32) of `family` that joins exactly the sides given.
int JoinedWallNumber(TWallFamily family, TWallJoins joins);

// The sides that wall picture `number` (1 to 32) joins.
TWallJoins JoinsOfWall(int number);

// Map text from a drawn layout. Layout lines: "#" a brick wall, "O" a stone wall, "A" a
// spawn point, "." or a blank an empty tile. Each wall gets the picture of its family
// that joins exactly its neighbours of the same family. An optional first line
// "size S1 S2" sets the header; otherwise S1 is the widest row's last column and S2 the
// last row. Lines starting with "//" are comments. Rows are padded with blanks to the widest row. Throws std::invalid_argument
// for any other character.
std::string MapFromLayout(std::string_view layout);

}  // namespace quellrun
