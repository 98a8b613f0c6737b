// lobby_host.cpp -- the host side of the lobby: create, announce, admit, stop, start.
#include <QTimer>

#include "app/main_form.h"
#include "app/wire_text.h"
#include "ui_main_form.h"

void TMainForm::MakeClick() {}

void TMainForm::IservTimer() { push(Message(TMessageCode::server_echo, ToWire(lobby_.ServerTitle))); }

void TMainForm::StopServButtonClick() {}

void TMainForm::StartClick() {}

void TMainForm::Pushmap() {}

void TMainForm::OnUserEcho(const std::string&, const QString&) {}

void TMainForm::OnConnectUser(const std::string&, const QString&) {}

void TMainForm::OnConnectUserOk(const std::string&, const QString&) {}

void TMainForm::OnDisconnectUser(const std::string&, const QString&) {}
