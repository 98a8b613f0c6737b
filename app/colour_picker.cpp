// colour_picker.cpp -- the two owner-drawn colour boxes and their icons.
#include "app/colour_combo.h"
#include "app/main_form.h"
#include "ui_main_form.h"

void TMainForm::SetUpColourPickers() {}
