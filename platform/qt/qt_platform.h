// qt_platform.h -- the Qt backend of the platform layer (presentation, keyboard, clock, idle hook).
#pragma once
