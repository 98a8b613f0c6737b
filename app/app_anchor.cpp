// app_anchor.cpp -- keeps the app library non-empty while it grows.
namespace quellrun_app_anchor { int Anchor() { return 0; } }
