// SPDX-License-Identifier: GPL-3.0-or-later
// dx_input_test.cpp -- input states: assignments, polling edges, foreground rule, the
// direct and fallback keyboard paths, the joystick mapping.
#include <gtest/gtest.h>

#include <string>

#include "engine/input/dx_input.h"
#include "platform/null/null_app_events.h"
#include "platform/null/null_input.h"

using namespace quellrun;

namespace {

// Only the difference between these two handles matters: the platform's Foreground is compared
// with the form's handle to decide whether keys are read.
constexpr TWindowHandle kGameWindow = 0x1000;
constexpr TWindowHandle kOtherWindow = 0x2000;

constexpr InputState Up = InputState::InputUp, Down = InputState::InputDown,
                     Left = InputState::InputLeft, Right = InputState::InputRight;

// The input is created under a plain component, so finding its form means walking up the owners
// past the panel.
struct InputFixture : ::testing::Test {
  TTestInputPlatform platform;
  TTestActivation activation;
  TFormComponent form{kGameWindow};
  TComponent panel{&form};  // the input may sit below other components of the form
  std::unique_ptr<TDXInput> input;

  // Foreground is set before construction, and Loaded runs only after the path has been chosen. A
  // test may call Make again, and the new input replaces the earlier one.
  void Make(bool direct) {
    platform.Foreground = kGameWindow;
    input = std::make_unique<TDXInput>(&panel, platform, activation);
    input->SetUseDirectInput(direct);
    input->Loaded();
  }
  void Key(std::uint8_t code, bool down) { platform.SetKey(code, down); }
  // Each call runs exactly one poll and returns a copy of the states it produced.
  TInputStates Poll() {
    input->Poll();
    return input->CurrentStates;
  }
};

// A null owner and a chain of plain components without a form must both throw the same message.
// The listener count afterwards shows that a failed construction leaves no activation listener
// behind.
TEST(DXInput, FormNotFoundWithoutAFormOwner) {
  TTestInputPlatform platform;
  TTestActivation activation;
  TComponent top;
  TComponent child(&top);
  for (TComponent* owner : {static_cast<TComponent*>(nullptr), &child}) {
    try {
      TDXInput input(owner, platform, activation);
      FAIL() << "created without a form";
    } catch (const EDXInputError& e) {
      EXPECT_EQ(std::string(e.what()), "Form not found");
    }
  }
  EXPECT_EQ(activation.ListenerCount(), 0u);
}

// The device list has a fixed order: joystick, then keyboard, then mouse. ActiveOnly is on by
// default.
TEST_F(InputFixture, CreatedWithThreeDevicesInOrderAndDefaults) {
  Make(true);
  EXPECT_EQ(input->Form(), &form);
  ASSERT_EQ(input->Devices().size(), 3u);
  EXPECT_EQ(input->Devices()[0], &input->Joystick());
  EXPECT_EQ(input->Devices()[1], &input->Keyboard());
  EXPECT_EQ(input->Devices()[2], &input->Mouse());
  EXPECT_TRUE(input->ActiveOnly());
  EXPECT_TRUE(input->UseDirectInput());
  EXPECT_TRUE(input->Keyboard().Initialized());
}

// The table has one row per state with four slots each. In every row shown the last slot is zero,
// and the whole table holds 17 nonzero codes.
TEST(KeyAssigns, DefaultTableAndItsStoredForm) {
  const TKeyAssigns a = DefaultKeyAssigns();
  EXPECT_EQ(a[0], (std::array<std::int32_t, 4>{0x4B, 0x26, 0x68, 0}));
  EXPECT_EQ(a[1], (std::array<std::int32_t, 4>{0x4A, 0x28, 0x62, 0}));
  EXPECT_EQ(a[2], (std::array<std::int32_t, 4>{0x48, 0x25, 0x64, 0}));
  EXPECT_EQ(a[3], (std::array<std::int32_t, 4>{0x4C, 0x27, 0x66, 0}));
  EXPECT_EQ(a[4], (std::array<std::int32_t, 4>{0x5A, 0x20, 0, 0}));
  EXPECT_EQ(a[5], (std::array<std::int32_t, 4>{0x58, 0x0D, 0, 0}));
  EXPECT_EQ(a[12], (std::array<std::int32_t, 4>{0x71, 0, 0, 0}));
  int nonzero = 0;
  for (const auto& slots : a)
    for (auto code : slots) nonzero += code != 0;
  EXPECT_EQ(nonzero, 17);

  TTestInputPlatform platform;
  TTestActivation activation;
  TFormComponent form(kGameWindow);
  TDXInput input(&form, platform, activation);
  EXPECT_EQ(input.Keyboard().Assigns, a);
  const TStoredKeyAssigns stored = input.Keyboard().SaveAssigns();
  // 432 bytes hold 36 states of three stored slots each, with every slot a 4-byte integer: 36 * 3
  // * 4 = 432. The last slot of each row is not saved.
  ASSERT_EQ(stored.size(), 432u);
  // state 3 (right), slot 1 at 12 * 3 + 4 * 1: 0x27 little-endian
  EXPECT_EQ(stored[40], 0x27);
  EXPECT_EQ(stored[41], 0);
  // 12 * 12 = 144 is the first byte of state 12, slot 0, which holds 0x71 in the default table.
  EXPECT_EQ(stored[12 * 12], 0x71);  // F2 on InputButton9
  // Byte 431 is the high byte of state 35, slot 2.
  EXPECT_EQ(stored[431], 0);
}

// The block is accepted under either property name and only when it is exactly 432 bytes long.
// Loading it leaves the unsaved chosen slot as it was.
TEST(KeyAssigns, StoredFormRoundTripsUnderBothNames) {
  TTestInputPlatform platform;
  TTestActivation activation;
  TFormComponent form(kGameWindow);
  TDXInput input(&form, platform, activation);
  TKeyboard& kb = input.Keyboard();

  TStoredKeyAssigns block{};
  // 12 * 35 + 8 = 428 is the low byte of state 35, slot 2.
  block[12 * 35 + 8] = 0x41;  // InputButton32 slot 2 = A
  block[0] = 0xFF;            // InputUp slot 0 = -1 (all four bytes)
  block[1] = block[2] = block[3] = 0xFF;
  kb.Assigns[2][KeySlotChosen] = 'A';  // a key the player chose: held, never stored
  EXPECT_TRUE(kb.ReadStoredProperty("Aissgns", block));
  EXPECT_EQ(kb.Assigns[35][2], 0x41);
  EXPECT_EQ(kb.Assigns[0][0], -1);
  EXPECT_EQ(kb.Assigns[2][KeySlotChosen], 'A');
  EXPECT_EQ(kb.SaveAssigns(), block);
  kb.Assigns[2][KeySlotChosen] = 0;

  // The defaults come from a fresh input's own saved block, so reading them back has to restore
  // DefaultKeyAssigns exactly.
  const TStoredKeyAssigns defaults = [] {
    TTestInputPlatform p;
    TTestActivation act;
    TFormComponent f(kGameWindow);
    return TDXInput(&f, p, act).Keyboard().SaveAssigns();
  }();
  EXPECT_TRUE(kb.ReadStoredProperty("Assigns", defaults));
  EXPECT_EQ(kb.Assigns, DefaultKeyAssigns());

  // A block of another size, or another property, leaves the table alone.
  const std::vector<std::uint8_t> shorter(431, 0x11);
  EXPECT_FALSE(kb.ReadStoredProperty("Assigns", shorter));
  EXPECT_FALSE(kb.ReadStoredProperty("Keys", block));
  EXPECT_EQ(kb.Assigns, DefaultKeyAssigns());
}

// Scan codes from 128 upward give the extended keys. For example, 203 gives the left arrow's 0x25
// and 156 gives Enter's 0x0D, like 28 does.
TEST(ScanCodeToKey, TableWithProperPunctuationCodes) {
  struct Case {
    int scan;
    int key;
  };
  const Case cases[] = {
      {0, 0},      {1, 0x1B},   {2, 0x31},   {10, 0x39},  {11, 0x30},  {14, 0x08},
      {15, 0x09},  {16, 0x51},  {25, 0x50},  {28, 0x0D},  {29, 0x11},  {30, 0x41},
      {35, 0x48},  {38, 0x4C},  {42, 0x10},  {44, 0x5A},  {50, 0x4D},  {54, 0x10},
      {56, 0x12},  {57, 0x20},  {58, 0x14},  {59, 0x70},  {60, 0x71},  {68, 0x79},
      {69, 0x90},  {70, 0x91},  {71, 0x67},  {74, 0x6D},  {75, 0x64},  {77, 0x66},
      {78, 0x6B},  {83, 0x6E},  {84, 0},     {87, 0x7A},  {88, 0x7B},  {156, 0x0D},
      {157, 0x11}, {181, 0x6F}, {184, 0x12}, {199, 0x24}, {200, 0x26}, {201, 0x21},
      {203, 0x25}, {205, 0x27}, {207, 0x23}, {208, 0x28}, {209, 0x22}, {210, 0x2D},
      {211, 0x2E}, {219, 0x5B}, {220, 0x5C}, {221, 0x5D}, {255, 0},
      // punctuation: the keys' own codes, not the ASCII of their characters
      {12, 0xBD},  {13, 0xBB},  {26, 0xDB},  {27, 0xDD},  {39, 0xBA},  {40, 0xDE},
      {41, 0xC0},  {43, 0xDC},  {51, 0xBC},  {52, 0xBE},  {53, 0xBF},  {55, 0x6A},
  };
  // Indices 84 and 255 must stay zero: a scan code without a key maps to no key code.
  for (const Case& c : cases) EXPECT_EQ(ScanCodeToKey[c.scan], c.key) << "scan " << c.scan;
  // Each arrow's code comes from its own key only (not from another arrow or a keypad
  // key), only Delete gives Delete's, and the Windows keys are not shared with the
  // brackets and backslash.
  for (int key : {0x25, 0x26, 0x27, 0x28, 0x2E, 0x5B, 0x5C, 0x5D}) {
    // This counts how many of the 256 scan codes map to the key code.
    int sources = 0;
    for (int sc = 0; sc < 256; ++sc) sources += ScanCodeToKey[sc] == key;
    EXPECT_EQ(sources, 1) << "key " << key;
  }
}

// Only bit 7 (0x80) of a state byte means down, and only for codes 1 to 255. Code 0 reads up even
// with its byte set, 0x01 alone reads up, and codes out of range read up.
TEST_F(InputFixture, IsKeyDownReadsBitSevenOfCodesOneTo255) {
  Make(false);
  TKeyboard& kb = input->Keyboard();
  kb.KeyStates[0] = 0x80;
  kb.KeyStates[255] = 0x80;
  kb.KeyStates[0x41] = 0x01;  // toggled, not down
  EXPECT_FALSE(kb.IsKeyDown(0));
  EXPECT_TRUE(kb.IsKeyDown(255));
  EXPECT_FALSE(kb.IsKeyDown(0x41));
  EXPECT_FALSE(kb.IsKeyDown(256));
  EXPECT_FALSE(kb.IsKeyDown(-1));
  EXPECT_FALSE(kb.IsKeyDown(0x100 + 255));
}

// Each default key, pressed alone, gives exactly its own state, and releasing it leaves no states
// at all.
TEST_F(InputFixture, EveryAssignedKeyGivesItsState) {
  Make(false);
  struct Case {
    std::uint8_t key;
    InputState state;
  };
  const Case cases[] = {{0x48, Left},  {0x25, Left},  {0x64, Left}, {0x4C, Right},
                        {0x27, Right}, {0x66, Right}, {0x4B, Up},   {0x26, Up},
                        {0x68, Up},    {0x4A, Down},  {0x28, Down}, {0x62, Down},
                        {0x5A, InputState::InputButton1}, {0x20, InputState::InputButton1},
                        {0x58, InputState::InputButton2}, {0x0D, InputState::InputButton2},
                        {0x71, InputState::InputButton9}};
  for (const Case& c : cases) {
    Key(c.key, true);
    EXPECT_EQ(Poll(), TInputStates{c.state}) << "key " << int(c.key);
    Key(c.key, false);
    EXPECT_TRUE(Poll().Empty()) << "key " << int(c.key);
  }
}

// States follow held keys at every poll, and two held keys give two states at once.
TEST_F(InputFixture, HeldBothHeldAndReleasedStates) {
  Make(false);
  Key(0x48, true);  // H
  EXPECT_EQ(Poll(), TInputStates{Left});
  EXPECT_EQ(Poll(), TInputStates{Left});  // held through polls
  Key(0x27, true);                        // right arrow as well
  EXPECT_EQ(Poll(), (TInputStates{Left, Right}));
  Key(0x48, false);
  EXPECT_EQ(Poll(), TInputStates{Right});
  // PreviousStates matches the poll just made ({Right}), not the one before it ({Left, Right}).
  EXPECT_EQ(input->PreviousStates, TInputStates{Right});
  Key(0x27, false);
  EXPECT_TRUE(Poll().Empty());
}

// Once a consumer removes a state, holding the key down does not bring it back. The state returns
// only after the key is released and pressed again.
TEST_F(InputFixture, RemovedStateComesBackOnlyAfterReleaseAndNewPress) {
  Make(false);
  Key(0x20, true);  // space: button 1
  Poll();
  input->CurrentStates.Exclude(InputState::InputButton1);  // the consumer takes the press
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(Poll().Contains(InputState::InputButton1));
  Key(0x20, false);
  EXPECT_FALSE(Poll().Contains(InputState::InputButton1));
  Key(0x20, true);
  EXPECT_TRUE(Poll().Contains(InputState::InputButton1));
}

// With all 256 bytes reading down, only the states that have keys in the default table appear.
// Zero slots add nothing, since code 0 never reads down.
TEST_F(InputFixture, StateWithoutKeysIsNeverSet) {
  Make(false);
  platform.KeyboardState.fill(0x80);  // every key down, index 0 included
  const TInputStates s = Poll();
  for (int i = 0; i < InputStateCount; ++i) {
    const auto state = static_cast<InputState>(i);
    const bool assigned = i <= 5 || state == InputState::InputButton9;
    EXPECT_EQ(s.Contains(state), assigned) << i;
  }
}

// Both paths are run. When another window takes the foreground and input is lost, polls give
// nothing and the stored key states are cleared. Activation with the game window in front brings
// the states back.
TEST_F(InputFixture, NothingIsReadWhileAnotherWindowIsInTheForeground) {
  for (bool direct : {false, true}) {
    Make(direct);
    Key(0x25, true);
    platform.SetScanCode(203, true);  // left arrow
    EXPECT_EQ(Poll(), TInputStates{Left}) << direct;
    platform.Foreground = kOtherWindow;
    platform.LoseInput();
    EXPECT_TRUE(Poll().Empty()) << direct;
    EXPECT_EQ(input->Keyboard().IsKeyDown(0x25), false);
    platform.Foreground = kGameWindow;
    input->FormWindowActivated();
    EXPECT_EQ(Poll(), TInputStates{Left}) << direct;
    Key(0x25, false);
    platform.SetScanCode(203, false);
  }
}

// With ActiveOnly off, keys are read even when another window is in front.
TEST_F(InputFixture, WithoutActiveOnlyBackgroundKeysCount) {
  Make(false);
  input->SetActiveOnly(false);
  platform.Foreground = kOtherWindow;
  Key(0x4C, true);
  EXPECT_EQ(Poll(), TInputStates{Right});
}

// On the direct path the keyboard cooperates with the form's window, in foreground and
// non-exclusive mode. Scan codes are turned into key codes through ScanCodeToKey, so scan 203
// makes IsKeyDown(0x25) true.
TEST_F(InputFixture, DirectPathReadsScanCodesThroughTheTable) {
  Make(true);
  ASSERT_NE(platform.Keyboard, nullptr);
  EXPECT_EQ(platform.Keyboard->CoopWindow, kGameWindow);
  EXPECT_EQ(platform.Keyboard->CoopFlags, CoopNonExclusive | CoopForeground);
  Key(0x25, true);  // the window system's table is not read on this path
  EXPECT_TRUE(Poll().Empty());
  Key(0x25, false);
  // The four arrows by their scan codes.
  const struct {
    std::uint8_t scan;
    std::uint8_t key;
    InputState state;
  } arrows[] = {{203, 0x25, Left}, {200, 0x26, Up}, {205, 0x27, Right}, {208, 0x28, Down}};
  for (const auto& a : arrows) {
    platform.SetScanCode(a.scan, true);
    EXPECT_EQ(Poll(), TInputStates{a.state}) << int(a.scan);
    EXPECT_TRUE(input->Keyboard().IsKeyDown(a.key)) << int(a.scan);
    platform.SetScanCode(a.scan, false);
  }
  // Scan 40 maps to 0xDE, which no state is assigned to, so the poll gives nothing even though the
  // key reads down.
  platform.SetScanCode(40, true);  // apostrophe no longer steers right
  EXPECT_TRUE(Poll().Empty());
  EXPECT_TRUE(input->Keyboard().IsKeyDown(0xDE));
  platform.SetScanCode(52, true);  // full stop is not Delete
  Poll();
  EXPECT_FALSE(input->Keyboard().IsKeyDown(0x2E));
  EXPECT_TRUE(input->Keyboard().IsKeyDown(0xBE));
}

// After InputLost or NotAcquired, the keyboard is acquired again and read once more within the
// same poll. A second loss gives an empty poll. Failed is not retried, but the next poll reads
// normally again.
TEST_F(InputFixture, DirectReadRetriesOnceAfterLostInput) {
  Make(true);
  platform.SetScanCode(35, true);  // H
  for (TDeviceRead failure : {TDeviceRead::InputLost, TDeviceRead::NotAcquired}) {
    platform.ForcedReads = {failure};
    EXPECT_EQ(Poll(), TInputStates{Left});
    EXPECT_TRUE(platform.Keyboard->Acquired);
  }
  platform.ForcedReads = {TDeviceRead::InputLost, TDeviceRead::InputLost};
  EXPECT_TRUE(Poll().Empty());  // the one retry failed too: no keys this poll
  platform.ForcedReads = {TDeviceRead::Failed};
  EXPECT_TRUE(Poll().Empty());  // other failures are not retried
  EXPECT_EQ(Poll(), TInputStates{Left});
}

// The form has no native window yet, so nothing is read at loading. The first poll after the
// window exists binds the keyboard to that handle.
TEST(DXInput, DirectKeyboardFollowsAWindowMadeAfterLoading) {
  TTestInputPlatform platform;
  TTestActivation activation;
  TFormComponent form(0);  // no native window yet
  TDXInput input(&form, platform, activation);
  platform.SetScanCode(203, true);
  input.Loaded();
  EXPECT_TRUE(input.CurrentStates.Empty());  // a window not yet made is not in front
  form.SetFormWindow(kGameWindow);
  platform.Foreground = kGameWindow;
  input.Poll();
  EXPECT_EQ(input.CurrentStates, TInputStates{Left});
  EXPECT_EQ(platform.Keyboard->CoopWindow, kGameWindow);
}

// When no direct path is offered, the keyboard still initialises without a direct device and reads
// the window system's key table instead.
TEST_F(InputFixture, FallbackWhenTheDirectPathIsMissing) {
  platform.OffersDirectInput = false;
  Make(true);
  EXPECT_TRUE(input->Keyboard().Initialized());
  EXPECT_FALSE(input->Keyboard().HasDirectDevice());
  Key(0x64, true);  // keypad 4
  EXPECT_EQ(Poll(), TInputStates{Left});
}

// A refused keyboard stays uninitialised, and neither scan codes nor the key table produce states.
TEST_F(InputFixture, KeyboardThatCannotBeMadeYieldsNothing) {
  platform.KeyboardRefused = true;
  Make(true);
  EXPECT_FALSE(input->Keyboard().Initialized());
  platform.SetScanCode(203, true);
  Key(0x25, true);
  EXPECT_TRUE(Poll().Empty());
}

// A disabled keyboard gives nothing. With BindInputStates off, the keyboard still works out its
// own DeviceStates ({Left} here), but they are not merged into CurrentStates.
TEST_F(InputFixture, DisabledOrUnboundDevicesGiveNoStates) {
  Make(false);
  input->Keyboard().Enabled = false;
  input->Loaded();
  Key(0x25, true);
  EXPECT_TRUE(Poll().Empty());
  input->Keyboard().Enabled = true;
  input->Keyboard().BindInputStates = false;
  input->Loaded();
  EXPECT_TRUE(Poll().Empty());
  EXPECT_EQ(input->Keyboard().DeviceStates(), TInputStates{Left});
}

// Two inputs on different forms share a single direct-input object, made only once. It lives until
// the last input holding it is freed.
TEST_F(InputFixture, DirectInputIsSharedAndReleasedWithTheLastHolder) {
  Make(true);
  TFormComponent other_form(kOtherWindow);
  auto second = std::make_unique<TDXInput>(&other_form, platform, activation);
  second->Loaded();
  EXPECT_EQ(platform.DirectInputsMade, 1);
  input.reset();
  EXPECT_FALSE(platform.Shared.expired());
  second.reset();
  EXPECT_TRUE(platform.Shared.expired());
}

// Activation acquires the keyboard again only while the form's window is the foreground window.
TEST_F(InputFixture, ActivationAcquiresOnlyInTheForeground) {
  Make(true);
  platform.Keyboard->Unacquire();
  platform.Foreground = kOtherWindow;
  activation.SetActive(false);
  activation.SetActive(true);
  EXPECT_FALSE(platform.Keyboard->Acquired);
  platform.Foreground = kGameWindow;
  activation.SetActive(false);
  activation.SetActive(true);
  EXPECT_TRUE(platform.Keyboard->Acquired);
}

// Turning ActiveOnly off switches the keyboard to background cooperation, and turning it back on
// restores foreground.
TEST_F(InputFixture, CooperativeFlagsFollowActiveOnly) {
  Make(true);
  input->SetActiveOnly(false);
  EXPECT_EQ(platform.Keyboard->CoopFlags, CoopNonExclusive | CoopBackground);
  input->SetActiveOnly(true);
  EXPECT_EQ(platform.Keyboard->CoopFlags, CoopNonExclusive | CoopForeground);
  EXPECT_EQ(input->Joystick().CooperativeFlags(), CoopNonExclusive | CoopForeground);
  input->Joystick().AutoCenter = false;
  EXPECT_EQ(input->Joystick().CooperativeFlags(), 5u);
  input->Keyboard().ForceFeedback = true;  // not available: stays non-exclusive
  EXPECT_EQ(input->Keyboard().CooperativeFlags(), 6u);
}

TEST(JoystickAxis, DeadZoneAndRange) {
  struct Case {
    std::int32_t value, min, max, dead, range, expected;
  };
  const Case cases[] = {
      {32767, 0, 65535, 50, 1000, 0},       // centre (half a step below it)
      {49151, 0, 65535, 50, 1000, 0},       // inside: at 50 % of the half range
      {65535, 0, 65535, 50, 1000, 1000},    // full right
      {0, 0, 65535, 50, 1000, -1000},       // full left
      {57343, 0, 65535, 50, 1000, 500},     // three quarters out: half of the live part
      {-32768, -32768, 32767, 0, 1000, -1000},
      {100, -32768, 32767, 0, 1000, 3},
      {20000, -32768, 32767, 100, 1000, 0},  // all dead zone
      {5, 5, 5, 50, 1000, 0},                // no span
      {90000, 0, 65535, 50, 1000, 1000},     // beyond the span: clamped
  };
  // As a worked example, 100 in -32768..32767 with no dead zone lies about 100.5 / 32767.5 of the
  // way out, which is 3.07 of 1000 and comes to 3.
  for (const Case& c : cases)
    EXPECT_EQ(MapJoystickAxis({c.value, c.min, c.max}, c.dead, c.range), c.expected)
        << c.value << " in " << c.min << ".." << c.max;
}

// Axis X at its minimum maps to -1000, which gives Left. Button bits 0 and 2 give InputButton1 and
// InputButton3.
TEST_F(InputFixture, JoystickSteersLikeTheArrowKeys) {
  Make(false);
  EXPECT_TRUE(Poll().Empty());  // none attached: nothing happens
  TJoystickReading r;
  r.X = {0, 0, 65535};
  r.Y = {32767, 0, 65535};
  r.Z = {32767, 0, 65535};
  r.Buttons = 0b101;  // buttons 1 and 3
  platform.Joysticks[0] = r;
  EXPECT_EQ(Poll(), (TInputStates{Left, InputState::InputButton1, InputState::InputButton3}));
  EXPECT_EQ(input->Joystick().Axes().X, -1000);
  r.X.Value = 40000;  // back inside the dead zone
  r.Y.Value = 65535;
  r.Buttons = 1u << 31;
  platform.Joysticks[0] = r;
  // Y at its maximum gives Down, so the Y axis grows downward, and bit 31 gives InputButton32.
  EXPECT_EQ(Poll(), (TInputStates{Down, InputState::InputButton32}));
  r.Y.Value = 0;
  r.X.Value = 65535;
  platform.Joysticks[0] = r;
  EXPECT_EQ(Poll(), (TInputStates{Up, Right, InputState::InputButton32}));
  input->Joystick().ID = 1;  // another joystick, not attached
  EXPECT_TRUE(Poll().Empty());
}

}  // namespace
