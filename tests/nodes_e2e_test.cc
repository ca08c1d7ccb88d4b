// Ten nodes at once: ten doors, each with its caller on a pty and run
// headless (as a BBS's node manager would start them, with no terminal),
// share one system directory: one log, one capture file, one message base.
// Every log line stays whole and every message is stored intact, numbered
// without gaps or repeats.
#include <fcntl.h>
#include <sys/wait.h>

#include <map>
#include <regex>
#include <set>

#include "tests/door_harness.h"

namespace yakka::test {
namespace {

constexpr int kNodes = 10;

struct Node {
  std::string name;  // the caller: "Caller 1" ...
  std::string dir;
  std::unique_ptr<PtyCaller> caller;
  pid_t pid = -1;
};

// Starts the door in `dir` with no terminal: standard input from /dev/null,
// its output into a file there.
pid_t StartHeadless(const DoorLaunch& launch) {
  ChildLaunch child = DoorChild(launch);
  child.files = {{0, "/dev/null"}, {1, "door.out"}, {2, "door.out"}};
  child.new_session = true;  // as a node manager's child: no controlling terminal
  return StartChild(child);
}

// The same step for every caller: wait for `text`, then type `keys`.
void AllCallers(std::vector<Node>& nodes, const std::string& text, const std::function<std::string(int)>& keys) {
  for (size_t i = 0; i < nodes.size(); ++i) {
    ASSERT_TRUE(nodes[i].caller->wait_for(text, 20s)) << nodes[i].name << " waited for " << text << "\n"
                                                      << nodes[i].caller->received();
  }
  for (size_t i = 0; i < nodes.size(); ++i) nodes[i].caller->send(keys(static_cast<int>(i)));
}

TEST(NodesE2eTest, TenDoorsShareOneLogCaptureAndMessageBase) {
  TempDir dir;
  const std::string system_dir = dir.file("ra");
  HostSystem host;
  host.config.message_directory = system_dir + "/msgbase";
  host.config.display_directory = system_dir + "/txt";
  host.config.yell_seconds = 1;
  host.control_file = "MSGBOARD 9\r\nCAPTURE " + system_dir + "/YAKKA.CAP\r\n";
  host.caller.attributes = 0;
  host.baud = 2400;
  std::filesystem::create_directories(system_dir + "/msgbase");

  std::vector<Node> nodes(kNodes);
  for (size_t i = 0; i < nodes.size(); ++i) {
    Node& node = nodes[i];
    node.name = "Caller " + std::to_string(i + 1);
    node.dir = dir.file("node" + std::to_string(i + 1));
    node.caller = std::make_unique<PtyCaller>();
    host.caller.full_name = node.name;
    host.write(system_dir, node.dir);
  }
  for (Node& node : nodes) {
    node.pid = StartHeadless({.node_dir = node.dir, .system_dir = system_dir, .line = node.caller->slave_path()});
    ASSERT_GT(node.pid, 0);
  }

  // A body long enough for two text blocks, and lines that tell the nodes apart.
  auto body = [](int i) {
    return "Hello from node " + std::to_string(i + 1) + ".\r" +
           std::string(300, static_cast<char>('a' + i)) + "\r";
  };
  AllCallers(nodes, "Leave a message to Joe Sysop", [](int) { return "y"; });
  AllCallers(nodes, "Subject : ", [](int i) { return "From node " + std::to_string(i + 1) + "\r"; });
  AllCallers(nodes, "01> ", body);
  AllCallers(nodes, "06> ", [](int) { return "\r"; });
  AllCallers(nodes, "uit : ", [](int) { return "S"; });  // all save at once
  for (Node& node : nodes) {
    int status = -1;
    ASSERT_EQ(waitpid(node.pid, &status, 0), node.pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << node.name << ": " << status;
  }

  // The log: whole lines only, each node's four in it exactly once.
  const std::string log = dir.read("ra/YAKKA.LOG");
  static const std::regex whole(R"((\+ \d\d:\d\d:\d\d  [^\r\n]*\r\n)*)");
  EXPECT_TRUE(std::regex_match(log, whole)) << log;
  std::map<std::string, int> texts;
  for (size_t at = 0; (at = log.find("  ", at)) != std::string::npos;) {
    const size_t end = log.find("\r\n", at);
    ++texts[log.substr(at + 2, end - at - 2)];
    at = end;
  }
  for (const Node& node : nodes) {
    const std::string n = node.name.substr(7);
    for (const std::string& text : {node.name + " detected in YAKKA", std::string("No response from sysop"),
                                    node.name + " has left a message for Joe Sysop",
                                    "Subject of message: From node " + n}) {
      EXPECT_GE(texts[text], 1) << text << "\n" << log;
    }
    EXPECT_EQ(texts[node.name + " detected in YAKKA"], 1);
    EXPECT_EQ(texts[node.name + " has left a message for Joe Sysop"], 1);
  }
  EXPECT_EQ(texts["YAKKA Finished"], kNodes);
  EXPECT_EQ(texts["No response from sysop"], kNodes);

  // The capture file: each node's texts went in as the door sent them.
  const std::string capture = dir.read("ra/YAKKA.CAP");
  size_t offers = 0;
  for (size_t at = 0; (at = capture.find("Enter a empty-line or press Esc for options.", at)) != std::string::npos;
       ++at) {
    ++offers;
  }
  EXPECT_EQ(offers, static_cast<size_t>(kNodes)) << capture;

  // The message base: ten messages numbered 1 to 10 in record order, each
  // text whole in its own run of blocks, the blocks covering MSGTXT.BBS.
  const std::string info = dir.read("ra/msgbase/MSGINFO.BBS");
  ASSERT_GE(info.size(), 6u);
  EXPECT_EQ(info.substr(2, 4), Le16(kNodes) + Le16(kNodes));
  const std::string hdr = dir.read("ra/msgbase/MSGHDR.BBS");
  const std::string txt = dir.read("ra/msgbase/MSGTXT.BBS");
  const std::string idx = dir.read("ra/msgbase/MSGIDX.BBS");
  const std::string to_idx = dir.read("ra/msgbase/MSGTOIDX.BBS");
  ASSERT_EQ(hdr.size(), kNodes * 187u);
  ASSERT_EQ(idx.size(), kNodes * 3u);
  ASSERT_EQ(to_idx.size(), kNodes * 36u);
  ASSERT_EQ(txt.size() % 256, 0u);
  std::vector<bool> block_used(txt.size() / 256, false);
  std::set<std::string> senders;
  for (int record = 0; record < kNodes; ++record) {
    SCOPED_TRACE(record + 1);
    const size_t slot = static_cast<size_t>(record);
    const std::string h = hdr.substr(slot * 187, 187);
    EXPECT_EQ(Le16At(h, 0), record + 1);
    EXPECT_EQ(idx.substr(slot * 3, 3), Le16(record + 1) + '\x09');
    EXPECT_EQ(to_idx.substr(slot * 36, 10), std::string("\x09") + "Joe Sysop");
    const std::string from = h.substr(79, static_cast<unsigned char>(h[78]));
    senders.insert(from);
    const std::string n = from.substr(7);
    const std::string subject = h.substr(115, static_cast<unsigned char>(h[114]));
    EXPECT_EQ(subject, "From node " + n);
    const int first = Le16At(h, 8);
    const int blocks = Le16At(h, 10);
    ASSERT_GE(blocks, 2);
    ASSERT_LE(static_cast<size_t>(first + blocks), block_used.size());
    std::string text;
    for (size_t b = static_cast<size_t>(first); b < static_cast<size_t>(first + blocks); ++b) {
      EXPECT_FALSE(block_used[b]) << "block " << b << " taken twice";
      block_used[b] = true;
      const std::string r = txt.substr(b * 256, 256);
      text += r.substr(1, static_cast<unsigned char>(r[0]));
    }
    // The long line, wrapped by the editor, joined again.
    std::string joined = text;
    for (size_t at; (at = joined.find("\r\n")) != std::string::npos;) joined.erase(at, 2);
    const char letter = static_cast<char>('a' + std::stoi(n) - 1);
    EXPECT_EQ(text.rfind("Hello from node " + n + ".\r\n", 0), 0u) << text;
    EXPECT_NE(joined.find(std::string(300, letter)), std::string::npos) << text;
    EXPECT_NE(text.find("--- YAKKA V3.10"), std::string::npos) << text;
  }
  EXPECT_EQ(senders.size(), static_cast<size_t>(kNodes));
  for (size_t b = 0; b < block_used.size(); ++b) EXPECT_TRUE(block_used[b]) << "block " << b << " unused";
}

}  // namespace
}  // namespace yakka::test
