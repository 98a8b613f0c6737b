// null_platform.cpp -- the null backend of the platform layer.
#include "platform/null/null_platform.h"
