// game_anchor.cpp -- keeps the game library non-empty while it grows.
namespace quellrun_game_anchor { int Anchor() { return 0; } }
