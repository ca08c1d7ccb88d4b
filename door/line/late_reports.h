// Cursor reports that reach the door after the code-table probe stopped
// waiting for them are the terminal's, not the caller's typing: up to the
// number still missing are taken out of what the caller sends. A report is
// known only when it has come whole by the time its Escape is taken (a
// terminal sends one in a single write), so a lone Escape typed by the
// caller is never held back.
#pragma once

#include <memory>
#include <string>

#include "door/line/line.h"

namespace yakka {

class LateReportLine : public Line {
 public:
  LateReportLine(std::unique_ptr<Line> inner, int missing) : inner_(std::move(inner)), missing_(missing) {}

  void send(std::string_view bytes) override { inner_->send(bytes); }
  uint8_t received() override;
  bool has_received() override;
  bool carrier() override { return inner_->carrier(); }
  void set_dtr(bool raise) override { inner_->set_dtr(raise); }
  int poll_fd() const override { return inner_->poll_fd(); }
  void release() override { inner_->release(); }
  void wait_sent(int max_ms) override { inner_->wait_sent(max_ms); }

 private:
  void fill();

  std::unique_ptr<Line> inner_;
  int missing_;
  std::string ready_;  // taken from below, not yet by the door
  size_t taken_ = 0;
};

}  // namespace yakka
