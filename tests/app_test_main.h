// app_test_main.h -- main() for window tests: a Qt application around the GoogleTest run.
#pragma once
#include <gtest/gtest.h>

#include "app/application.h"

#define QUELLRUN_APP_TEST_MAIN()                  \
  int main(int argc, char** argv) {               \
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) \
      qputenv("QT_QPA_PLATFORM", "offscreen");   \
    TApplication app(argc, argv);                 \
    ::testing::InitGoogleTest(&argc, argv);       \
    return RUN_ALL_TESTS();                       \
  }
