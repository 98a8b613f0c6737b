// engine_version.cpp -- keeps the engine library non-empty while it grows.
namespace quellrun_engine_anchor { int Anchor() { return 0; } }
