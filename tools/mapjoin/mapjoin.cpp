// SPDX-License-Identifier: GPL-3.0-or-later
// mapjoin.cpp -- turns drawn map layouts into map files with the joining wall characters.
//
//   mapjoin LAYOUT.txt              writes the map text to standard output
//   mapjoin --all LAYOUTS_DIR MAPS  writes MAPS/<name>.map for every LAYOUTS_DIR/<name>.txt
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>

#include "tools/common/wall_joins.h"

namespace fs = std::filesystem;

namespace {

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

int main(int argc, char** argv) {
  try {
    if (argc == 2) {
      std::cout << quellrun::MapFromLayout(ReadAll(argv[1]));
      return 0;
    }
    if (argc == 4 && std::string(argv[1]) == "--all") {
      for (const auto& entry : fs::directory_iterator(argv[2])) {
        if (entry.path().extension() != ".txt") continue;
        const fs::path out = fs::path(argv[3]) / (entry.path().stem().string() + ".map");
        std::ofstream(out, std::ios::binary) << quellrun::MapFromLayout(ReadAll(entry.path()));
        std::cout << out.string() << "\n";
      }
      return 0;
    }
    std::cerr << "usage: mapjoin LAYOUT.txt | mapjoin --all LAYOUTS_DIR MAPS_DIR\n";
    return 2;
  } catch (const std::exception& e) {
    std::cerr << "mapjoin: " << e.what() << "\n";
    return 1;
  }
}
