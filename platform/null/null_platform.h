// null_platform.h -- the null backend: no window, no display; a test clock and hook.
#pragma once
