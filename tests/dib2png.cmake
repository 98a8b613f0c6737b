# SPDX-License-Identifier: GPL-3.0-or-later
# dib2png_test runs the converter program: build it first.
add_dependencies(dib2png_test dib2png)
