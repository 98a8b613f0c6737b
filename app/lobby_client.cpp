// lobby_client.cpp -- the client side of the lobby: discover servers, join in two steps, leave.
#include "app/main_form.h"
#include "app/wire_text.h"
#include "ui_main_form.h"

void TMainForm::ServersClick() {}

void TMainForm::ConnectBClick() {}

void TMainForm::DisConnectBClick() {}

void TMainForm::ClientColorContextPopup() {}

void TMainForm::OnServerEcho(const std::string& payload, const QString& from) {
  const QString name = FromWire(payload);
  QTreeWidget* list = ui_->Servers;
  for (int i = 0; i < list->topLevelItemCount(); ++i)
    if (list->topLevelItem(i)->text(0) == name) return;
  list->addTopLevelItem(new QTreeWidgetItem(QStringList{name, from}));
}

void TMainForm::OnYouConnected(const std::string&, const QString&) {}

void TMainForm::OnRefusal(TMessageCode, const std::string&, const QString&) {}

void TMainForm::OnUserMap(const std::string&, const QString&) {}

void TMainForm::OnDisconnectServer(const std::string&, const QString&) {}

void TMainForm::OnIReady(const std::string&, const QString&) {}

void TMainForm::OnGameStart(const std::string&, const QString&) {}
