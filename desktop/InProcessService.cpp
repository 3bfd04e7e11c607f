/*
 * Turns a request of the engine's HTTP client into a direct call on the reference service, and the
 * service's answer back into the reply a network exchange would give. The URL is split into path
 * and query, header lines into names and values, and a form body into fields before serve() runs
 * within the same call. The status line and headers are then written by hand. A second transport
 * has no service behind it and answers with an error text alone.
 */
#include "desktop/InProcessService.h"

#include "server/service/ServiceCore.h"

#include <utility>

namespace desktop {

namespace {

std::string trimmed(const std::string& text) {
    const std::size_t begin = text.find_first_not_of(" \t");
    if (begin == std::string::npos) return {};
    return text.substr(begin, text.find_last_not_of(" \t") - begin + 1);
}

const char* reasonOf(int status) {
    switch (status) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 404: return "Not Found";
    case 413: return "Payload Too Large";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return "";
    }
}

}  // namespace

InProcessServiceTransport::InProcessServiceTransport(zk::server::ServiceCore& service, std::string baseUrl)
    : _service(service), _baseUrl(std::move(baseUrl)) {}

engine::HttpTransport::Reply InProcessServiceTransport::exchange(const Request& request) {
    zk::server::ServiceRequest in;
    in.method = request.type == engine::HttpRequest::Type::POST ? "POST" : "GET";
    // The path below the base URL, as a server sees it.
    std::string target = request.url.substr(std::min(request.url.size(), _baseUrl.size()));
    // The fragment goes first, so a '?' behind the '#' is not taken for a query.
    const std::size_t fragment = target.find('#');
    if (fragment != std::string::npos) target.erase(fragment);
    const std::size_t query = target.find('?');
    in.path = "/" + target.substr(0, query);
    if (query != std::string::npos) in.addFields(target.substr(query + 1));
    bool form = true;
    for (const std::string& line : request.headers) {
        const std::size_t colon = line.find(':');
        if (colon == std::string::npos || colon == 0) continue;
        in.headers.emplace_back(trimmed(line.substr(0, colon)), trimmed(line.substr(colon + 1)));
        if (zk::server::sameHeaderName(in.headers.back().first, "Content-Type"))
            form = in.headers.back().second.rfind("application/x-www-form-urlencoded", 0) == 0;
    }
    // A POST body is a form unless a Content-Type line says otherwise, as the
    // client sends it over the network.
    in.body = request.body;
    // Body fields are added to those of the query, and the body itself stays whole in in.body.
    if (in.method == "POST" && form) in.addFields(in.body);

    zk::server::ServiceResponse out;
    _service.serve(in, out);
    Reply reply;
    reply.status = out.status;
    const char* reason = reasonOf(out.status);
    // A status without a known reason gets no trailing space: 302 gives "HTTP/1.1 302".
    reply.headers.push_back("HTTP/1.1 " + std::to_string(out.status) + (*reason ? " " : "") + reason);
    if (!out.contentType.empty()) reply.headers.push_back("Content-Type: " + out.contentType);
    reply.headers.push_back("Content-Length: " + std::to_string(out.body.size()));
    for (const auto& [name, value] : out.headers) reply.headers.push_back(name + ": " + value);
    reply.body = std::move(out.body);
    return reply;
}

engine::HttpTransport::Reply OfflineServiceTransport::exchange(const Request&) {
    Reply reply;
    reply.error = "Couldn't connect to server (the profile service is offline)";
    return reply;
}

}  // namespace desktop
