# SPDX-License-Identifier: GPL-3.0-or-later
# Every code file carries its licence line, "SPDX-License-Identifier: GPL-3.0-or-later"
# (scripts/spdx.sh adds it where it is missing).
add_test(NAME licence_headers COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/spdx.sh --check)
set_tests_properties(licence_headers PROPERTIES TIMEOUT 120)
