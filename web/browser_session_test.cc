/*
 * Drives the browsers' session logic without sockets: a fake directory, door and link take the
 * place of the node, its frames and the connection. A test opens a session, sets fields on the
 * fake door, calls the handler for that event, and drains the frames in the order a browser would
 * get them. The fixture keeps raw pointers to the fake doors and links, which the sessions own, so
 * a pointer is good only until its door is detached or its session closed.
 */
#include "web/browser_session.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/screen/cell_buffer.h"
#include "web/browser_messages.h"
#include "web/http_routes.h"
#include "tests/support/fake_clock.h"
#include "tests/support/temp_dir.h"

namespace yakka {
namespace {

// A door whose frames the test makes up: each field is what the next
// read_ready() is to have found.
struct FakeDoor : AttachedDoor {
  int fd() const override { return 7; }
  bool read_ready() override { return running; }
  const CellBuffer& screen() const override { return cells; }
  uint64_t screen_generation() const override { return cells.generation(); }
  // Reading the flag clears it, so a bell set once is reported once; the other take functions work
  // the same way.
  bool take_bell() override { return std::exchange(bell, false); }
  bool handed_over() const override { return handing_over; }
  bool take_hand_over() override { return std::exchange(hand_over_begun, false); }
  std::string take_output() override { return std::exchange(output, {}); }
  bool take_redraw() override { return std::exchange(redraw, false); }
  bool send_keys(std::string_view keys) override {
    typed += keys;
    return running;
  }
  std::string ended_reason() const override { return reason; }

  bool running = true;
  CellBuffer cells;
  bool bell = false;
  bool handing_over = false;
  bool hand_over_begun = false;
  std::string output;
  bool redraw = false;
  std::string typed;
  std::string reason;
};

struct FakeDoors : DoorDirectory {
  std::vector<DoorSummary> list() override { return summaries; }
  std::unique_ptr<AttachedDoor> attach(int node, const std::string&, bool watch, std::string* error) override {
    // Node 3 is the only one that runs; any other number takes the failure path.
    if (node != 3) {
      *error = "no socket";
      return nullptr;
    }
    watched.push_back(watch);
    auto door = std::make_unique<FakeDoor>();
    doors.push_back(door.get());
    return door;
  }
  std::vector<DoorSummary> summaries;
  std::vector<bool> watched;
  std::vector<FakeDoor*> doors;  // every door handed out, latest last
};

struct FakeLink : BrowserLink {
  void want_write() override { ++wants; }
  void drop() override { dropped = true; }
  bool watch_door(int) override { return watching = true; }
  void unwatch_door() override { watching = false; }
  int wants = 0;
  bool dropped = false;
  bool watching = false;
};

class BrowserSessionsTest : public ::testing::Test {
 protected:
  BrowserSession& Open(const void* key, const std::string& user, bool read_only = false) {
    auto link = std::make_unique<FakeLink>();
    links.push_back(link.get());
    return sessions.open(key, std::move(link), BrowserLogin{user, "token-" + user, "10.0.0.1", read_only});
  }

  // Every frame the browser can be sent now, text as it is, a binary
  // frame marked "B:", a close "X:" with its code.
  std::vector<std::string> Drain(BrowserSession& b) {
    std::vector<std::string> out;
    while (std::optional<BrowserFrame> f = sessions.next_frame(b)) {
      if (f->kind == BrowserFrame::kBinary) {
        out.push_back("B:" + f->bytes);
      } else if (f->kind == BrowserFrame::kClose) {
        out.push_back("X:" + std::to_string(f->close_code));
        // The close code stays set, so next_frame would give the same close frame for ever; the
        // loop has to end here.
        break;
      } else {
        out.push_back(f->bytes);
      }
    }
    return out;
  }

  // Drains the first frames (the node, the viewers, the list, the whole screen), so that a test
  // sees only what its own later steps cause.
  FakeDoor& Attached(BrowserSession& b, const std::string& command = "a3") {
    sessions.on_page_message(b, command);
    Drain(b);
    return *doors.doors.back();
  }

  // The connections' names.
  const char kFirst = 0, kSecond = 0, kThird = 0;
  // Declared in the order they depend on each other: the log needs the directory and the clock,
  // and the sessions refer to the doors, the clock and the log, so they are built after them and
  // destroyed before them.
  test::TempDir dir;
  test::FakeClock clock;
  RequestLog log{dir.file("web.log"), clock};
  FakeDoors doors;
  BrowserSessions sessions{doors, clock, log};
  std::vector<FakeLink*> links;
};

bool StartsWith(const std::string& text, const std::string& start) { return text.rfind(start, 0) == 0; }

TEST_F(BrowserSessionsTest, AttachSendsTheNodeThenTheWholeScreenFromAResetTerminal) {
  BrowserSession& b = Open(&kFirst, "sysop");
  sessions.on_page_message(b, "a3");
  EXPECT_TRUE(links[0]->watching);
  const std::vector<std::string> sent = Drain(b);
  ASSERT_EQ(sent.size(), 4u);
  EXPECT_EQ(sent[0], "a3");
  EXPECT_EQ(sent[1], "c[]");  // nobody else on the node
  EXPECT_EQ(sent[2], "n[]");
  EXPECT_TRUE(StartsWith(sent[3], "s\x1b" "c")) << sent[3];

  // A node that does not run: the page hears only that.
  sessions.on_page_message(b, "a5");
  // The old door is let go before the new node is tried, so a failed attach still leaves the page
  // detached from node 3.
  EXPECT_FALSE(links[0]->watching);
  EXPECT_EQ(Drain(b), (std::vector<std::string>{"dDetached", "dNode 5 is not running"}));
}

TEST_F(BrowserSessionsTest, BellsAreToldAtMostOneAQuarterSecond) {
  BrowserSession& b = Open(&kFirst, "sysop");
  FakeDoor& door = Attached(b);
  // The bells at 100 and 249 ms after the first are swallowed, the one at 250 is told. The next,
  // 249 ms later, is too early, and the last comes 549 ms after the one told. A swallowed bell is
  // not told later.
  const struct {
    int64_t after_ms;
    bool told;
  } kRings[] = {{0, true}, {100, false}, {149, false}, {1, true}, {249, false}, {300, true}};
  for (const auto& ring : kRings) {
    clock.advance_ms(ring.after_ms);
    door.bell = true;
    sessions.on_door_readable(b);
    EXPECT_EQ(Drain(b), ring.told ? std::vector<std::string>{"b"} : std::vector<std::string>{})
        << "after " << ring.after_ms << " ms";
  }
}

TEST_F(BrowserSessionsTest, AHandedOverProgramStartsOnAResetTerminalAndTheScreenComesBackWhole) {
  BrowserSession& b = Open(&kFirst, "sysop");
  FakeDoor& door = Attached(b);
  door.handing_over = door.hand_over_begun = true;
  door.output = "$ ls\r\n";
  // Changes the screen's generation, but while the door is handed over no screen is due, so only
  // the program's bytes come out.
  door.cells.put_text(1, 1, "hidden while handed over", 0x07);
  sessions.on_door_readable(b);
  EXPECT_EQ(Drain(b), std::vector<std::string>{"B:\x1b" "c$ ls\r\n"});

  // Output beyond one frame goes in frames of a bounded size, in order.
  door.output = std::string(BrowserSessions::kOutputFrameBytes + 5, 'x');
  sessions.on_door_readable(b);
  const std::vector<std::string> parts = Drain(b);
  ASSERT_EQ(parts.size(), 2u);
  // The 2 is for the "B:" that Drain puts in front. No second reset comes, as the start of the
  // hand-over was taken already.
  EXPECT_EQ(parts[0].size(), 2 + BrowserSessions::kOutputFrameBytes);
  EXPECT_EQ(parts[1], "B:xxxxx");

  door.handing_over = false;
  door.redraw = true;
  sessions.on_door_readable(b);
  const std::vector<std::string> back = Drain(b);
  ASSERT_EQ(back.size(), 1u);
  EXPECT_TRUE(StartsWith(back[0], "s\x1b" "c")) << back[0];
  EXPECT_NE(back[0].find("hidden while handed over"), std::string::npos);
}

TEST_F(BrowserSessionsTest, BlinkingCellsAreRedrawnAsTheBlinkTurns) {
  BrowserSession& b = Open(&kFirst, "sysop");
  FakeDoor& door = Attached(b);
  door.cells.put_text(2, 1, "steady", 0x07);
  sessions.on_door_readable(b);
  ASSERT_EQ(Drain(b).size(), 1u);
  // Nothing blinks: the blink has nothing to redraw.
  const int wants = links[0]->wants;
  sessions.toggle_blink();
  EXPECT_EQ(links[0]->wants, wants);
  EXPECT_TRUE(Drain(b).empty());

  // The earlier turn left the blink off, so these letters are first drawn hidden: turn 0 shows
  // them and turn 1 hides them again.
  door.cells.put_text(1, 1, "AB", MakeAttr(16 + 7, 0));
  sessions.on_door_readable(b);
  ASSERT_EQ(Drain(b).size(), 1u);
  for (int turn = 0; turn < 2; ++turn) {
    sessions.toggle_blink();
    EXPECT_GT(links[0]->wants, wants);
    const std::vector<std::string> redraw = Drain(b);
    ASSERT_EQ(redraw.size(), 1u) << "turn " << turn;
    EXPECT_TRUE(StartsWith(redraw[0], "s"));
    EXPECT_EQ(redraw[0].find("steady"), std::string::npos) << "only the blinking cells change";
    EXPECT_EQ(redraw[0].find("AB") != std::string::npos, turn == 0) << redraw[0];
  }
}

TEST_F(BrowserSessionsTest, AWatchOnlyAccountNeverTypes) {
  BrowserSession& b = Open(&kFirst, "guest", /*read_only=*/true);
  EXPECT_EQ(sessions.next_frame(b)->bytes, "r");
  sessions.on_page_message(b, "a3");  // asks to type all the same
  EXPECT_EQ(doors.watched, std::vector<bool>{true});
  EXPECT_EQ(Drain(b).front(), "w3");
  // Dropped before it reaches the door; the second session below shows that keys from an ordinary
  // account do arrive.
  sessions.on_page_message(b, "kx");
  EXPECT_EQ(doors.doors.back()->typed, "");

  BrowserSession& sysop = Open(&kSecond, "sysop");
  FakeDoor& typed_to = Attached(sysop);
  sessions.on_page_message(sysop, "kx");
  EXPECT_EQ(typed_to.typed, "x");
}

TEST_F(BrowserSessionsTest, PagesOnANodeAreToldWhoElseIsThere) {
  BrowserSession& alice = Open(&kFirst, "alice");
  BrowserSession& bob = Open(&kSecond, "bob");
  Attached(alice);
  sessions.on_page_message(bob, "w3");
  EXPECT_EQ(Drain(bob)[1], NodeViewersMessage({{"alice", false}}));
  // Alice's frames were drained before bob came, so his arrival gives her just the new list of
  // viewers.
  EXPECT_EQ(Drain(alice), std::vector<std::string>{NodeViewersMessage({{"bob", true}})});

  sessions.close(&kSecond);
  EXPECT_EQ(Drain(alice), std::vector<std::string>{"c[]"});
}

TEST_F(BrowserSessionsTest, TheDoorsEndAndEndedSessionsReachThePage) {
  BrowserSession& b = Open(&kFirst, "sysop");
  FakeDoor& door = Attached(b);
  door.running = false;
  door.reason = "Caller hung up \x84";  // code page 437
  sessions.on_door_readable(b);
  EXPECT_FALSE(links[0]->watching);
  EXPECT_EQ(Drain(b), std::vector<std::string>{"dCaller hung up ä"});

  // A fresh door, running and without a reason, so the hang-up has nothing to report and the
  // general text is sent. The earlier reference is dead by now.
  Attached(b);
  sessions.on_door_closed(b);
  EXPECT_EQ(Drain(b), std::vector<std::string>{"dThe door has ended"});

  sessions.end_consoles_of({"token-someone-else"});
  EXPECT_TRUE(Drain(b).empty());
  sessions.end_consoles_of({"token-sysop"});
  EXPECT_EQ(Drain(b), std::vector<std::string>{"X:" + std::to_string(kSessionEndedCloseCode)});

  // Without a session the socket closes first thing.
  EXPECT_EQ(Drain(Open(&kThird, "")), std::vector<std::string>{"X:" + std::to_string(kSessionEndedCloseCode)});
}

TEST_F(BrowserSessionsTest, ABrowserThatStopsReadingIsDroppedNotBufferedFor) {
  BrowserSession& b = Open(&kFirst, "sysop");
  FakeDoor& door = Attached(b);
  // One round more than the queue holds: 64 bells fill it and the 65th drops the browser without
  // being queued. The clock moves a full bell period each time, or the rate limit would swallow
  // them.
  for (size_t i = 0; i <= BrowserSessions::kMaxQueuedMessages; ++i) {
    clock.advance_ms(BrowserSessions::kBellEveryMs);
    door.bell = true;
    sessions.on_door_readable(b);
  }
  EXPECT_TRUE(links[0]->dropped);
  EXPECT_EQ(b.queue.size(), BrowserSessions::kMaxQueuedMessages);
}

TEST_F(BrowserSessionsTest, TheListIsSentWhenItChanges) {
  BrowserSession& b = Open(&kFirst, "sysop");
  // A new session is owed the list even when it is empty; reading the same empty list again owes
  // it nothing.
  EXPECT_EQ(Drain(b), std::vector<std::string>{"n[]"});
  sessions.refresh_list();
  EXPECT_TRUE(Drain(b).empty());
  doors.summaries = {DoorSummary{3, "Ann", "Oslo", "chat", "", 5, false}};
  sessions.refresh_list();
  EXPECT_EQ(Drain(b), std::vector<std::string>{DoorListMessage(doors.summaries)});
}

}  // namespace
}  // namespace yakka
