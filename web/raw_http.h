// Requests the HTTP library gives up on as HTTP (a method it does not
// know, or bytes that are no request line at all): their first line read
// from the bytes as they came, and the answer written out as bytes, so
// the server answers and logs them as it does every other request.
#pragma once

#include <string>
#include <string_view>

#include "web/http_routes.h"

namespace yakka {

// The method, path and query of the request line that starts `bytes`;
// what is not a request line gives an empty method.
HttpRequest RequestFromRawHead(std::string_view bytes);

// The answer to such a request: the routes' refusal of its head, or 400
// for what is no request line. The connection ends after it.
HttpAnswer RawRequestAnswer(const WebRoutes& routes, const HttpRequest& request);

// `answer` as HTTP/1.1 bytes, with `headers` (whole lines) after its own.
std::string RawAnswerBytes(const HttpAnswer& answer, std::string_view headers);

}  // namespace yakka
