#pragma once
// One exchange with the service as its handlers see it, whatever carried it:
// the HTTP server's adapter fills it from a parsed request, the game's
// in-process transport straight from the client's request. The handlers
// never see a socket or an HTTP library.
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace zk::server {

struct ServiceRequest {
    std::string method;  // "GET", "POST" ("HEAD" is answered as GET)
    std::string path;    // without the query
    // Set by the routing: [0] the whole path, [1] the path segment the route
    // names (a game id), when it has one.
    std::vector<std::string> matches;
    // Query and form fields, decoded, in the order they came.
    std::vector<std::pair<std::string, std::string>> params;
    // Header lines as received (names compared without regard to case).
    std::vector<std::pair<std::string, std::string>> headers;
    // The raw body (already read into params when it is a form).
    std::string body;

    std::size_t paramCount(const std::string& key) const;
    // The first value of the field, or "".
    std::string param(const std::string& key) const;
    // Every value of the header, in order.
    std::vector<std::string> headerValues(const std::string& name) const;
    // The first value of the header, or "".
    std::string header(const std::string& name) const;
    // The values of every cookie of that name in the Cookie headers, in order,
    // at most max of them.
    std::vector<std::string> cookieValues(const std::string& name, std::size_t max) const;

    // Adds the fields of a query string or form body ("a=1&b=x%20y"):
    // percent escapes and '+' decoded, as browsers and HTTP libraries do.
    void addFields(const std::string& text);
};

struct ServiceResponse {
    int status = 200;
    std::string body;
    std::string contentType;
    // Reply headers besides the content type (Set-Cookie), in order.
    std::vector<std::pair<std::string, std::string>> headers;

    void setContent(std::string text, std::string type) {
        body = std::move(text);
        contentType = std::move(type);
    }
    void setHeader(const std::string& name, const std::string& value) { headers.emplace_back(name, value); }
};

// True when a and b are the same header name (ASCII, without regard to case).
bool sameHeaderName(const std::string& a, const std::string& b);

}  // namespace zk::server
