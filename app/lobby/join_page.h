// SPDX-License-Identifier: GPL-3.0-or-later
// join_page.h -- the lobby's join page: the servers heard announcing themselves, the address
// and name, the two-step join with the free colours, leaving, and the users list the server
// sends, shown from the lobby session.
#pragma once
#include <QMetaObject>
#include <QObject>

#include <vector>

#include "lobby/lobby_session.h"

namespace Ui { class TMainForm; }

namespace quellrun {

class TColourIcons;
class TUserSettings;

class TJoinPage : public QObject {
 public:
  TJoinPage(Ui::TMainForm& ui, TLobbySession& session, const TColourIcons& icons, QObject* parent);

  // Enabling rule of "Подключится": feeds the page's edits to the session.
  void CanConnect();
  void ClientColorChange();
  void ServersClick();
  void ConnectBClick();
  void DisConnectBClick();
  void ClientColorContextPopup();

  // Shows the session's client side in the widgets.
  void Render();

  // The page's share of the choices kept between runs.
  void Apply(const TUserSettings& settings);
  void Read(TUserSettings& settings) const;

 private:
  Ui::TMainForm& ui_;
  TLobbySession& session_;
  const TColourIcons& icons_;
  QMetaObject::Connection servers_click_;
  bool servers_clickable_ = false;
  // What the lists show now, so a render touches them only when the session changed them.
  TUserRows shown_serv_users_;
  std::vector<int> shown_colour_items_;
};

}  // namespace quellrun
