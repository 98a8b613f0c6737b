// settings_page.cpp -- the settings page: key names typed into the controls list, and its defaults.
#include <QKeyEvent>

#include <array>
#include <optional>

#include "app/main_form.h"
#include "ui_main_form.h"

namespace {

// The name shown for a key, or nothing for keys the list cannot show.
std::optional<QString> KeyName(int key) {
  switch (key) {
    case Qt::Key_Space: return QStringLiteral("Пробел");
    case Qt::Key_Left: return QStringLiteral("Курсор влево");
    case Qt::Key_Right: return QStringLiteral("Курсор вправо");
    case Qt::Key_Down: return QStringLiteral("Курсор вниз");
    case Qt::Key_Up: return QStringLiteral("Курсор вверх");
    default: break;
  }
  if (key >= Qt::Key_A && key <= Qt::Key_Z) return QString(QChar(key));
  return std::nullopt;
}

}  // namespace

bool TMainForm::ButtonsKeyDown(int key) {
  QTreeWidget* list = ui_->Buttons;
  if (list->topLevelItemCount() == 0) return false;
  if (!list->currentItem()) return true;
  const std::optional<QString> name = KeyName(key);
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
