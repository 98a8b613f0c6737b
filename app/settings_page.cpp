// settings_page.cpp -- the settings page: key names typed into the controls list, and its defaults.
#include <QKeyEvent>

#include <array>
#include <optional>

#include "app/main_form.h"
#include "engine/dx_input.h"
#include "platform/qt/qt_input.h"
#include "ui_main_form.h"

namespace {

// The name shown for a virtual-key code, or nothing for keys the list cannot show.
std::optional<QString> KeyName(std::uint8_t key) {
  switch (key) {
    case quellrun::vk::Space: return QStringLiteral("Пробел");
    case quellrun::vk::Left: return QStringLiteral("Курсор влево");
    case quellrun::vk::Right: return QStringLiteral("Курсор вправо");
    case quellrun::vk::Down: return QStringLiteral("Курсор вниз");
    case quellrun::vk::Up: return QStringLiteral("Курсор вверх");
    default: break;
  }
  if (key >= 'A' && key <= 'Z') return QString(QChar(key));
  return std::nullopt;
}

}  // namespace

bool TMainForm::ButtonsKeyDown(const QKeyEvent& event) {
  QTreeWidget* list = ui_->Buttons;
  if (list->topLevelItemCount() == 0) return false;
  if (!list->currentItem()) return true;
  // The key by its place on the keyboard, so that W is "W" under any layout.
  const std::optional<QString> name = KeyName(quellrun::VirtualKeyFromKeyEvent(event, true));
  if (!name) return false;  // the list handles the key as usual (Home, End, ...)
  const QList<QTreeWidgetItem*> selected = list->selectedItems();
  if (!selected.isEmpty()) selected.front()->setText(1, *name);
  return true;
}

void TMainForm::DefaultClick() {
  // The six keys the list holds when the program starts.
  static const std::array<QString, 6> kDefaults = {QStringLiteral("W"), QStringLiteral("S"), QStringLiteral("A"),
                                                   QStringLiteral("D"), QStringLiteral("Пробел"), QStringLiteral("P")};
  QTreeWidget* list = ui_->Buttons;
  for (int i = 0; i < list->topLevelItemCount() && i < static_cast<int>(kDefaults.size()); ++i)
    list->topLevelItem(i)->setText(1, kDefaults[static_cast<std::size_t>(i)]);
}
