/*
 * Takes the request line apart without the HTTP library, picks an answer and writes it out as
 * bytes. An empty method is the sign, passed from RequestFromRawHead to RawRequestAnswer, that the
 * bytes were no request.
 */
#include "web/raw_http.h"

namespace yakka {

namespace {

// A method is a token of letters; anything else before the first space
// means the bytes are not HTTP.
bool IsMethod(std::string_view text) {
  if (text.empty() || text.size() > 32) return false;
  for (char c : text) {
    if ((c < 'A' || c > 'Z') && (c < 'a' || c > 'z') && c != '-' && c != '_') return false;
  }
  return true;
}

const char* Reason(unsigned status) {
  switch (status) {
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 413: return "Payload Too Large";
    case 414: return "URI Too Long";
    case 431: return "Request Header Fields Too Large";
    default: return "Error";
  }
}

}  // namespace

HttpRequest RequestFromRawHead(std::string_view bytes) {
  HttpRequest r;
  // With no line end yet, find gives npos and the whole of the bytes counts as the line.
  std::string_view line = bytes.substr(0, bytes.find_first_of("\r\n"));
  const size_t space = line.find(' ');
  if (space == std::string_view::npos || !IsMethod(line.substr(0, space))) return r;
  r.method = std::string(line.substr(0, space));
  std::string_view target = line.substr(space + 1);
  // Ends the target at the next space, leaving out the version. "/login?ended HTTP/1.1" becomes
  // path "/login" and query "ended"; two spaces in a row give an empty path.
  target = target.substr(0, target.find(' '));
  const size_t question = target.find('?');
  r.path = std::string(target.substr(0, question));
  if (question != std::string_view::npos) r.query = std::string(target.substr(question + 1));
  return r;
}

HttpAnswer RawRequestAnswer(const WebRoutes& routes, const HttpRequest& request) {
  // Routes are asked only when there is a method; if they refuse nothing, the 400 below still
  // answers.
  if (!request.method.empty()) {
    if (std::optional<HttpAnswer> refused = routes.check_head(request)) return *refused;
  }
  HttpAnswer a;
  a.status = 400;
  a.body = "Bad request\n";
  a.log_note = request.method.empty() ? "not a request" : "not understood";
  return a;
}

std::string RawAnswerBytes(const HttpAnswer& answer, std::string_view headers) {
  std::string out = "HTTP/1.1 " + std::to_string(answer.status) + " " + Reason(answer.status) + "\r\n";
  out += "Content-Type: text/plain; charset=utf-8\r\n";
  out += "Content-Length: " + std::to_string(answer.body.size()) + "\r\n";
  if (!answer.allow.empty()) out += "Allow: " + answer.allow + "\r\n";
  // Each line here must bring its own CR LF, since the next header follows directly.
  out += headers;
  out += "Connection: close\r\n\r\n";
  out += answer.body;
  return out;
}

}  // namespace yakka
