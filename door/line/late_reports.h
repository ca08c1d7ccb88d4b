// Cursor reports that reach the door after the code-table probe stopped
// waiting for them are the terminal's, not the caller's typing: up to the
// number still missing are taken out of what the caller sends. A report is
// known only when it has come whole by the time its Escape is taken (a
// terminal sends one in a single write), so a lone Escape typed by the
// caller is never held back.
#pragma once

#include <memory>
#include <string>

#include "door/line/layered_line.h"

namespace yakka {

class LateReportLine : public LayeredLine {
 public:
  LateReportLine(std::unique_ptr<Line> inner, int missing) : LayeredLine(std::move(inner)), missing_(missing) {}

  uint8_t received() override;
  bool has_received() override;
  // What this layer holds, else what the line below can give at once.
  bool ready() override { return taken_ < ready_.size() || inner().ready(); }
  bool holds_cr() override { return taken_ >= ready_.size() && inner().holds_cr(); }
  // Once no report is missing, the line below's span as it is.
  std::string_view waiting() override;
  void take(size_t count) override;

 private:
  void fill();

  int missing_;
  std::string ready_;  // taken from below, not yet by the door
  size_t taken_ = 0;
};

}  // namespace yakka
