# SPDX-License-Identifier: GPL-3.0-or-later
# The suite's own properties as ctest reads them: every test of a program that binds the
# lobby port holds the port's lock, so that two of them never run at once.
add_test(NAME suite_port_locks
         COMMAND ${CMAKE_COMMAND} -DCTEST=${CMAKE_CTEST_COMMAND} -DBUILD=${PROJECT_BINARY_DIR}
                 -P ${PROJECT_SOURCE_DIR}/scripts/check_port_locks.cmake)
set_tests_properties(suite_port_locks PROPERTIES TIMEOUT 120)
