// settings_page.cpp -- the settings page: key names typed into the controls list.
#include "app/main_form.h"
#include "ui_main_form.h"

bool TMainForm::ButtonsKeyDown(int) { return false; }

void TMainForm::DefaultClick() {}
