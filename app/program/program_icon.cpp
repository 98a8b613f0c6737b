// SPDX-License-Identifier: GPL-3.0-or-later
// program_icon.cpp -- the program's icon, from the built-in pictures.
#include "app/program/program_icon.h"

#include <string>

#include "app/program/png_image.h"
#include "assets/embedded_assets.h"

namespace quellrun {

QIcon ProgramIcon() {
  QIcon icon;
  for (const int size : {16, 24, 32, 48, 64, 128, 256}) {
    const QImage image = DecodePng(assets::Find("icons/app/" + std::to_string(size) + ".png"));
    if (!image.isNull()) icon.addPixmap(QPixmap::fromImage(image));
  }
  return icon;
}

}  // namespace quellrun
