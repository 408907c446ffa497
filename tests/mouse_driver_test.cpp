// SPDX-License-Identifier: GPL-2.0-or-later
// The mouse driver's functions 0 to 3, its show counter, CheckBit and the
// adapter detection.
#include <gtest/gtest.h>

#include "platform/console/console.h"
#include "platform/console/console_model.h"
#include "tests/scripted_device.h"

namespace {

// Issues one driver call with the same block for input and output, so a test sees whatever the
// driver put back. SI carries a marker value, which lets the reset test check that a word other
// than AX survives the round trip.
REGS call(uint16_t function) {
  REGS regs{};
  regs.ax = function;
  regs.si = 0x1234;
  int86(0x33, &regs, &regs);
  return regs;
}

TEST(MouseDriver, ResetReportsTheMouseAndHidesTheCursor) {
  script_reset();
  // Brings the counter to 0 first, so the -1 expected below has to come from function 0.
  ShowMouse();
  EXPECT_EQ(console.mouse_counter, 0);
  REGS regs = call(0);
  EXPECT_EQ(regs.ax, 0xFFFF);
  EXPECT_EQ(regs.si, 0x1234);  // every word goes back into the block
  EXPECT_EQ(console.mouse_counter, -1);
  script_set_mouse_present(false);
  EXPECT_EQ(call(0).ax, 0);
}

TEST(MouseDriver, ShowCounterIsCappedAtZero) {
  script_reset();
  const struct {
    char op;
    // Hides add up, so after two of them one show still leaves -1. Shows at 0 are not saved up:
    // the last single hide goes straight to -1.
    int counter;
  } steps[] = {{'s', 0}, {'s', 0}, {'h', -1}, {'h', -2}, {'s', -1}, {'s', 0}, {'s', 0}, {'h', -1}};
  for (auto s : steps) {
    s.op == 's' ? ShowMouse() : HideMouse();
    EXPECT_EQ(console.mouse_counter, s.counter);
  }
}

TEST(MouseDriver, PositionInEightUnitsPerCell) {
  const struct {
    int col, row, buttons;
  } cases[] = {{1, 1, 0}, {79, 17, 1}, {80, 25, 2}, {40, 12, 4}};
  for (auto c : cases) {
    script_reset();
    script_mouse(c.col, c.row, c.buttons);
    REGS regs = call(3);
    EXPECT_EQ(regs.ax, 3);  // comes back as a function-3 request again
    // Cells count from 1 and driver units from 0: column 79 gives 78 * 8 = 624, and 624 / 8 + 1 is
    // 79 again.
    EXPECT_EQ(regs.cx, (c.col - 1) * 8);
    EXPECT_EQ(regs.dx, (c.row - 1) * 8);
    EXPECT_EQ(regs.bx, c.buttons);
    EXPECT_EQ(regs.cx / 8 + 1, c.col);
  }
}

TEST(MouseDriver, AQuickClickShowsToOnePoll) {
  script_reset();
  // Both states are due at time 0, so one look at the input delivers press and release together;
  // the release must still wait for the second poll.
  script_mouse(10, 20, 1, 0);
  script_mouse(12, 21, 0, 0);
  REGS first = call(3);
  EXPECT_EQ(first.bx, 1);
  EXPECT_EQ(first.cx / 8 + 1, 10);  // where it was pressed
  REGS second = call(3);
  EXPECT_EQ(second.bx, 0);
  EXPECT_EQ(second.cx / 8 + 1, 12);
}

TEST(MouseDriver, ADoubleClickInOneBurstShowsBothPresses) {
  script_reset();
  for (int buttons : {1, 0, 1, 0}) script_mouse(30, 20, buttons, 0);
  // The fifth poll checks that no press is repeated once the burst is used up.
  for (int expected : {1, 0, 1, 0, 0}) EXPECT_EQ(call(3).bx, expected);
}

TEST(MouseDriver, WithoutAMouseNothingIsPressed) {
  script_reset();
  script_set_mouse_present(false);
  // The device still takes this state off its queue but passes on neither press nor move.
  script_mouse(10, 20, 1, 0);
  EXPECT_EQ(call(3).bx, 0);
}

TEST(MouseDriver, CheckBit) {
  const struct {
    int value, bit, set;
  } cases[] = {{1, 0, 1}, {2, 0, 0}, {2, 1, 1}, {0x8000, 15, 1}, {0x7FFF, 15, 0}, {0, 3, 0}};
  for (auto c : cases) EXPECT_EQ(CheckBit(c.value, c.bit), c.set) << c.value << " " << c.bit;
}

TEST(AdapterDetection, NamesWhatTheTerminalIs) {
  const struct { int adapter, driver, result; } cases[] = {{9, 9, 0}, {7, 7, 0}, {-2, -2, -2}};
  for (auto c : cases) {
    script_reset();
    script_set_adapter(c.adapter);
    // No case expects driver 0, so a call that left it untouched would fail.
    int driver = 0, mode = -1;
    detectgraph(&driver, &mode);
    EXPECT_EQ(driver, c.driver);
    EXPECT_EQ(graphresult(), c.result);
  }
}

}  // namespace
