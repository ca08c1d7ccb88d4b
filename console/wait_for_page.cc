/*
 * Keeps a listing link to each door it could open and turns their status frames into pages. One
 * loop rescans for doors, polls the links, feeds each door's statuses to its PageWatch and
 * attaches to a node that pages. The attach runs inside the loop, so the other links are not read
 * until it returns; what they sent meanwhile is then judged as one batch.
 */
#include "console/wait_for_page.h"

#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <memory>
#include <vector>

#include "common/clock.h"
#include "common/sharing/console_access.h"
#include "common/screen/cp437.h"
#include "common/console/terminal_restore.h"
#include "console/attach.h"
#include "console/door_link.h"
#include "common/sharing/console_peer.h"
#include "console/page_watch.h"

namespace yakka {
namespace {

namespace cp = console_protocol;

// Both the pause between scans and the longest poll, so a quiet loop still gets round to scanning.
constexpr int kRescanMs = 1000;

struct Watched {
  std::unique_ptr<DoorLink> link;
  PageWatch pages;
};

// Connects to the doors not yet watched; drops the links that ended.
void Rescan(const Environment& env, std::map<int, Watched>& doors) {
  // Dropping an ended link drops its PageWatch too, so a door that comes back is looked at as new.
  for (auto it = doors.begin(); it != doors.end();) {
    if (it->second.link->open()) ++it;
    else it = doors.erase(it);
  }
  const RunDirectory run = FindRunDirectory(env);
  if (run.path.empty()) return;
  std::string error;
  for (const DoorEntry& door : FindDoors(run.path)) {
    if (doors.count(door.node)) continue;
    cp::ConsoleHello hello;
    hello.mode = cp::Mode::kList;
    // A stale socket or a refusal: tried again at the next scan.
    if (auto link = DoorLink::Open(door.socket_path, run.access, hello, error))
      doors[door.node].link = std::move(link);
  }
}

}  // namespace

std::string PageAnnouncement(const cp::NodeStatus& page) {
  const std::string city = page.city.empty() ? "" : " (" + page.city + ")";
  return "Node " + std::to_string(page.node) + " is paging: " + page.caller + city + ": " + page.reason;
}

int WaitForPages(const Environment& env) {
  InstallSignalHandlers(-1, nullptr, "");
  std::printf("yakkacon: waiting for a page on any node (Ctrl-C ends).\n");
  std::fflush(stdout);
  std::map<int, Watched> doors;
  int64_t next_scan = 0;
  while (!StopRequested()) {
    if (MonotonicMs() >= next_scan) {
      Rescan(env, doors);
      // Read again after the scan, so time spent opening doors does not shorten the pause.
      next_scan = MonotonicMs() + kRescanMs;
    }
    std::vector<pollfd> fds;
    for (auto& [node, watched] : doors) fds.push_back({watched.link->fd(), POLLIN, 0});
    // With no doors this is just a sleep of kRescanMs.
    poll(fds.data(), fds.size(), kRescanMs);

    int paging = 0;
    cp::NodeStatus page;
    for (auto& [node, watched] : doors) {
      watched.link->read_available();
      std::vector<cp::NodeStatus> statuses;
      while (std::optional<ConsoleEvent> event = watched.link->next())
        if (event->kind == ConsoleEvent::Kind::kStatus) statuses.push_back(event->status);
      std::optional<cp::NodeStatus> started = watched.pages.take(statuses);
      if (started && paging == 0) {
        paging = node;
        page = *started;
      }
    }
    if (paging == 0) continue;

    page.node = static_cast<uint16_t>(paging);
    // The bell is added after the conversion, which would turn a control byte into a glyph.
    std::string text = "\a" + Cp437ToUtf8(PageAnnouncement(page));
    std::printf("%s\n", text.c_str());
    std::fflush(stdout);
    std::string message;
    AttachToNode(env, paging, false, message, true);
    std::printf("%s\nyakkacon: waiting for a page on any node (Ctrl-C ends).\n", message.c_str());
    std::fflush(stdout);
  }
  return 0;
}

}  // namespace yakka
