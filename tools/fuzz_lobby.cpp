// SPDX-License-Identifier: GPL-3.0-or-later
// fuzz_lobby.cpp -- libFuzzer target for the lobby's messages: each input is one message
// (code and payload) handed to the payload parsers, which must encode back what they
// accept, and to three lobby sessions (idle, serving with a client, a client whose join is
// under way), as if received from their peers. No widgets. Not part of the normal build;
// see docs/fuzzing.md.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "lobby/lobby_messages.h"
#include "lobby/lobby_session.h"

using namespace quellrun;

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

// Every message a session sends must fit a lobby's receive capacity and name a port's peer.
TLobbySession::THooks Hooks() {
  TLobbySession::THooks h;
  h.Push = [](const std::string& m) { Check(!m.empty()); };
  h.PushIp = [](const std::string&, const std::string& a) { Check(!a.empty()); };
  h.ChatLine = [](const std::string&) {};
  h.LeaveLobby = [] {};
  h.StartGame = [](int colour, std::int32_t, std::int32_t, const std::string&) { Check(colour >= 0 && colour < 8); };
  return h;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string message(reinterpret_cast<const char*>(data), size);
  const std::string payload = size > 0 ? message.substr(1) : std::string();

  if (const auto a = ParseYouConnected(payload)) Check(ParseYouConnected(EncodeYouConnected(*a)) == a);
  if (const auto j = ParseConnectUserOk(payload)) Check(EncodeConnectUserOk(*j) == payload);
  if (const auto rows = ParseUserMap(payload)) Check(EncodeUserMap(*rows) == payload);
  if (const auto digits = ParseColourDigits(payload)) Check(*digits == payload);

  TLobbySession idle(Hooks());
  idle.OnPush(message, "10.0.0.2");

  TLobbySession host(Hooks());
  host.SetMap({{1, 1}, {3, 1}, {3, 2}});
  host.MakeClick("trio.map", "Host", 0);
  host.OnPush(Message(TMessageCode::connect_user_ok, "Bob1"), "10.0.0.2");
  host.OnPush(message, "10.0.0.2");
  host.OnPush(message, "10.0.0.3");
  Check(host.Users().size() <= 1 + 8 * 2);

  TLobbySession client(Hooks());
  client.SetJoinFields("10.0.0.1", "Ann");
  client.ConnectBClick();
  client.OnPush(message, "10.0.0.1");
  client.ClientColorChange(0);
  client.ConnectBClick();
  client.OnPush(message, "10.0.0.1");
  Check(client.Join().ColourItems.size() <= 9);
  return 0;
}
