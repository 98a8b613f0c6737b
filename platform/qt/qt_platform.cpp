// qt_platform.cpp -- the Qt backend of the platform layer.
#include "platform/qt/qt_platform.h"
