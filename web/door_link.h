// What yakkaweb needs of the running doors, apart from how it is spoken:
// the list of doors with their state, and one console attached to a door
// for each browser that watches it. The server relays both to browsers.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/screen/cell_buffer.h"

namespace yakka {

// One running door as the list shows it. Texts are code page 437.
struct DoorSummary {
  int node = 0;
  std::string caller;
  std::string city;
  std::string stage;
  std::string reason;
  int64_t seconds_in_door = 0;
  bool yelling = false;
  bool operator==(const DoorSummary&) const = default;
};

// A console attached to one door. Its descriptor is polled by the server's
// loop; read_ready() is called when it is readable.
class AttachedDoor {
 public:
  virtual ~AttachedDoor() = default;
  virtual int fd() const = 0;
  // Takes what the door sent. False once the door has gone or broke the
  // protocol; ended_reason() then says why, for the sysop.
  virtual bool read_ready() = 0;
  // The door's screen as the last frames left it.
  virtual const CellBuffer& screen() const = 0;
  // Bumped whenever screen() changed.
  virtual uint64_t screen_generation() const = 0;
  // True once for each bell the door rang since the last call.
  virtual bool take_bell() = 0;
  // True while the door has handed this console's terminal to another
  // program: the door's screen is not this console's to show meanwhile.
  virtual bool handed_over() const = 0;
  // True once for each hand-over begun since the last call.
  virtual bool take_hand_over() = 0;
  // While the door has handed its terminal to another program (a shell,
  // an editor) for this console, that program's output, raw bytes.
  virtual std::string take_output() = 0;
  // True once after the door took its screen back from such a program:
  // the browser's terminal then needs the whole screen again.
  virtual bool take_redraw() = 0;
  // Keys typed in the browser, as the bytes its terminal sends for them
  // (during a hand-over they go to the program unchanged). False when the
  // door cannot take them (it has gone).
  virtual bool send_keys(std::string_view terminal_bytes) = 0;
  virtual std::string ended_reason() const = 0;
};

class DoorDirectory {
 public:
  virtual ~DoorDirectory() = default;
  // The doors running now, by node: what they said last, with what has
  // come since taken in. Never waits.
  virtual std::vector<DoorSummary> list() = 0;
  // A descriptor that is readable whenever list() may have changed (a
  // door's status, a door started or gone); -1 when there is none, and
  // list() is to be asked now and then instead.
  virtual int events_fd() const { return -1; }
  // A console on the door of `node` that may type for the sysop logged in
  // as `account`, or null with `error`. A watching console only shows the
  // screen: the door itself ignores keys from it.
  virtual std::unique_ptr<AttachedDoor> attach(int node, const std::string& account, bool watch,
                                               std::string* error) = 0;
};

}  // namespace yakka
