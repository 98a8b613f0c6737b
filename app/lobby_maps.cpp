// lobby_maps.cpp -- the map list and a pick in it: the map read, its preview and spawn points.
#include "app/main_form.h"
#include "ui_main_form.h"

void TMainForm::go() {
  ui_->Maps->clear();
  ui_->Maps->addItem(kRandomMap);
  ui_->Maps->setCurrentIndex(-1);
}

void TMainForm::MapsChange() { CanStart(); }
