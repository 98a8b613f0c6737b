// SPDX-License-Identifier: GPL-3.0-or-later
// create_page.h -- the lobby's create page: the map list with its preview and spawn points,
// the server name and colour, "Общая арена", create, stop and start, the presence timer
// `Iserv`, and the users list, shown from the lobby session.
#pragma once
#include <QObject>

#include <string>
#include <vector>

#include "lobby/lobby_session.h"

class QTimer;
namespace Ui { class TMainForm; }

namespace quellrun {

class TColourIcons;
class TUserSettings;

class TCreatePage : public QObject {
 public:
  TCreatePage(Ui::TMainForm& ui, TLobbySession& session, const TColourIcons& icons, QObject* parent);

  // The map list (the files of maps/, then the random entry), and a pick in it.
  void go();
  void MapsChange();
  // True when the map list offers the map file `name`.
  bool ListsMap(const std::string& name) const;

  // Enabling rule of "Создать".
  void CanStart();
  void ColorBoxChange();
  void SharedArenaChange();
  // The match's points per opponent and the computer opponents, as chosen.
  void MatchChoicesChange();
  void MakeClick();
  void IservTimer();
  void StopServButtonClick();
  void StartClick();
  void Pushmap();

  // The presence broadcast's timer, running while the game is announced.
  QTimer& Iserv() { return *iserv_; }

  // Shows the session's host side in the widgets.
  void Render();

  // The page's share of the choices kept between runs.
  void Apply(const TUserSettings& settings);
  void Read(TUserSettings& settings) const;

 private:
  // Reads the map selected in `Maps`: its preview and spawn points. Raises the reader's
  // error when the map cannot be read, before anything changes.
  void ReadChosenMap();

  Ui::TMainForm& ui_;
  TLobbySession& session_;
  const TColourIcons& icons_;
  QTimer* iserv_;
  std::vector<TPlayer> shown_users_;  // what the users list shows now
  std::string read_map_;  // the map last read whole, the one a game is created on
};

}  // namespace quellrun
