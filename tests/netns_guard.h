// SPDX-License-Identifier: GPL-3.0-or-later
// netns_guard.h -- tests that send datagrams run only inside the test command's private
// network namespace, which sets QUELLRUN_NETNS=1; anywhere else they skip, so a stray
// broadcast can never reach a real network.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>

#define QUELLRUN_REQUIRE_NETNS()                                                      \
  do {                                                                                \
    if (!std::getenv("QUELLRUN_NETNS"))                                               \
      GTEST_SKIP() << "sends datagrams: run inside the test command's namespace";     \
  } while (0)
