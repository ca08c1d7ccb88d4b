// The server's own handling of what a browser sends: a request's head and
// body through the routes (one field a line: method, path, query, Host,
// Origin, Cookie, Content-Length, Transfer-Encoding, then the body), and
// the rest as WebSocket fragments (a length byte each, its top bit ending
// a message) put together into page messages; and the whole input as the
// first bytes of a request the HTTP library would not parse. No request
// gets in without a session, and every answer is one the server means to
// give.
#include <algorithm>
#include <set>
#include <string>

#include "fuzz/fuzz_target.h"
#include "web/browser_messages.h"
#include "web/http_routes.h"
#include "web/message_assembler.h"
#include "web/raw_http.h"

namespace {

yakka::WebRoutes& Routes() {
  static yakka::WebSettings settings = [] {
    yakka::WebSettings s;
    s.host_names = {"bbs.example.org"};
    return s;
  }();
  // A hash no password matches, cheap to compute: nobody logs in, so every
  // page needing a session must be refused. Kept for the process, so the
  // login throttle spares the fuzzer most of the slow decoy hashes.
  static yakka::WebRoutes routes(settings, yakka::AccountList(std::vector<yakka::Account>{{"jay", "$y$invalid"}}));
  return routes;
}

}  // namespace

YAKKA_FUZZ_TARGET(web_routes) {
  std::string_view rest = data;
  std::string_view fields[8];
  for (std::string_view& field : fields) {
    auto [head, tail] = yakka::fuzz::SplitAt(rest, '\n');
    field = head;
    rest = tail;
  }
  auto [body, fragments] = yakka::fuzz::SplitAt(rest, '\0');
  yakka::HttpRequest request;
  request.method = fields[0];
  request.path = fields[1];
  request.query = fields[2];
  request.host = fields[3];
  request.origin = fields[4];
  request.cookie = fields[5];
  request.content_length = fields[6];
  request.transfer_encoding = fields[7];
  request.header_bytes = data.size() - rest.size();
  request.body = body;
  request.peer = "127.0.0.1";

  static const std::set<unsigned> kStatuses = {200, 303, 400, 401, 403, 404, 405, 408, 413, 414, 429, 431};
  std::optional<yakka::HttpAnswer> refused = Routes().check_head(request);
  yakka::HttpAnswer answer = Routes().answer(request, 1000);
  FUZZ_CHECK(kStatuses.count(answer.status) == 1);
  if (refused) FUZZ_CHECK(refused->status == answer.status);
  FUZZ_CHECK(answer.status != 405 || !answer.allow.empty());
  // Nobody has a session: only the login and the files that need none.
  if (answer.status == 200 && !answer.asset_file.empty()) {
    FUZZ_CHECK(answer.asset_file == "yakkaweb.css" || answer.asset_file == "favicon.ico");
  }
  FUZZ_CHECK(answer.set_cookie.empty() || answer.set_cookie.find("Max-Age=0") != std::string::npos);
  yakka::UpgradeDecision upgrade = Routes().upgrade(request, 1000);
  FUZZ_CHECK(!upgrade.user);

  yakka::MessageAssembler assembler;
  size_t whole = 0;
  while (!fragments.empty() && !assembler.broken()) {
    const auto size_byte = static_cast<unsigned char>(fragments[0]);
    fragments.remove_prefix(1);
    size_t n = std::min<size_t>(size_byte & 0x7F, fragments.size());
    // Lengths are scaled up now and then, so the limit is reached too.
    if (size_byte == 0x7F) n = std::min<size_t>(fragments.size(), yakka::MessageAssembler::kMaxMessage);
    std::string_view fragment = fragments.substr(0, n);
    fragments.remove_prefix(n);
    if (std::optional<std::string> message = assembler.add(fragment, (size_byte & 0x80) != 0)) {
      FUZZ_CHECK(message->size() <= yakka::MessageAssembler::kMaxMessage);
      whole += message->size();
      if (std::optional<yakka::PageCommand> command = yakka::ParsePageCommand(*message)) {
        if (command->kind == yakka::PageCommand::kAttach) FUZZ_CHECK(command->node >= 1 && command->node <= 65535);
      }
    }
  }
  FUZZ_CHECK(whole <= data.size());

  // Taken as raw bytes, a request is only ever refused, and its answer is
  // one well-framed head: no byte of it reaches a header line.
  yakka::HttpRequest raw = yakka::RequestFromRawHead(data);
  FUZZ_CHECK(raw.path.size() <= data.size() && raw.path.find_first_of("\r\n") == std::string::npos);
  yakka::HttpAnswer refusal = yakka::RawRequestAnswer(Routes(), raw);
  FUZZ_CHECK(refusal.status >= 400 && kStatuses.count(refusal.status) == 1);
  const std::string bytes = yakka::RawAnswerBytes(refusal, "");
  const size_t head_end = bytes.find("\r\n\r\n");
  FUZZ_CHECK(head_end != std::string::npos && bytes.substr(head_end + 4) == refusal.body);
}
