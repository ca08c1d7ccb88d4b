// A layer around another Line (code table, form-feed clears, late cursor
// reports): everything the layer does not change is passed to the line
// below, so a step added to Line reaches every layer's inner line at once.
#pragma once

#include <memory>
#include <string_view>
#include <utility>

#include "door/line/line.h"

namespace yakka {

class LayeredLine : public Line {
 public:
  explicit LayeredLine(std::unique_ptr<Line> inner) : inner_(std::move(inner)) {}

  void send(std::string_view bytes) override { inner_->send(bytes); }
  uint8_t received() override { return inner_->received(); }
  bool has_received() override { return inner_->has_received(); }
  bool ready() override { return inner_->ready(); }
  bool holds_cr() override { return inner_->holds_cr(); }
  std::string_view waiting() override { return inner_->waiting(); }
  void take(size_t count) override { inner_->take(count); }
  bool carrier() override { return inner_->carrier(); }
  void set_dtr(bool raise) override { inner_->set_dtr(raise); }
  int poll_fd() const override { return inner_->poll_fd(); }
  void release() override { inner_->release(); }
  void wait_sent(int max_ms) override { inner_->wait_sent(max_ms); }
  void hand_over() override { inner_->hand_over(); }
  void take_back() override { inner_->take_back(); }

 protected:
  Line& inner() { return *inner_; }

 private:
  std::unique_ptr<Line> inner_;
};

}  // namespace yakka
