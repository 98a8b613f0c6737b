// SPDX-License-Identifier: GPL-3.0-or-later
// app_test_main.h -- main() for window tests: a Qt application around the GoogleTest run,
// with a config folder of its own for the settings the windows keep.
#pragma once
#include <gtest/gtest.h>

#include "app/program/application.h"
#include "scratch_config.h"

#define QUELLRUN_APP_TEST_MAIN()                  \
  int main(int argc, char** argv) {               \
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) \
      qputenv("QT_QPA_PLATFORM", "offscreen");   \
    TScratchConfigHome config;                    \
    TApplication app(argc, argv);                 \
    ::testing::InitGoogleTest(&argc, argv);       \
    return RUN_ALL_TESTS();                       \
  }
