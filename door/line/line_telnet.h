// telnet:fd:N - the caller's socket speaking telnet. The door offers to
// echo and to go binary both ways; negotiation and IAC escaping are kept
// out of what the door sends and receives, and the caller's Enter (CR NUL
// or CR LF) reaches the door as one CR.
#pragma once

#include <memory>
#include <string>

#include "door/line/line.h"
#include "door/line/line_io.h"

struct telnet_t;
union telnet_event_t;

namespace yakka {

// The line for "telnet:fd:N"'s N: nullptr unless N is a connected socket.
std::unique_ptr<Line> OpenTelnetLine(std::string_view number);

class TelnetLine : public Line {
 public:
  static std::unique_ptr<TelnetLine> Adopt(int fd);
  ~TelnetLine() override;

  void send(std::string_view bytes) override;
  uint8_t received() override;
  bool has_received() override;
  std::string_view waiting() override;
  void take(size_t count) override { in_.skip(count); }
  bool carrier() override;
  void set_dtr(bool raise) override;
  int poll_fd() const override { return fd_; }
  void release() override;
  void wait_sent(int max_ms) override;
  void hand_over() override;
  void take_back() override;

 private:
  TelnetLine(int fd, int flags, int oob_inline);
  static void OnEvent(telnet_t* telnet, telnet_event_t* event, void* self);
  void take_data(const char* data, size_t size);
  // Wire bytes for the caller, from a text or an answer.
  void queue(const char* bytes, size_t size);
  // Writes queued wire bytes, waiting up to `budget_ms` for room.
  void flush(int budget_ms);
  void fill();

  int fd_;
  int saved_flags_;
  int saved_oob_inline_;
  telnet_t* telnet_ = nullptr;
  bool hung_up_ = false;
  EnterFold enter_;
  bool answering_ = false;  // inside telnet_recv(): what is queued answers the caller
  // Wire bytes not yet taken by the socket, at most about kMaxQueued. Only
  // whole texts are ever given up, so the stream never carries half an IAC
  // sequence.
  std::string out_;
  InputBuffer in_;
  SendPacer pacer_;
};

}  // namespace yakka
