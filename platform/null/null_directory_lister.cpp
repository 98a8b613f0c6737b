// SPDX-License-Identifier: GPL-3.0-or-later
// null_directory_lister.cpp -- the fixed-table directory lister (header-only; kept for the glob).
#include "platform/null/null_directory_lister.h"
