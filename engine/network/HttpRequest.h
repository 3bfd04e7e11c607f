#pragma once
// One HTTP request for the HttpClient: URL, method, header lines, body, a tag
// for the caller and the callback that receives the response.
//
// The client copies what it sends when send() is called: changing the request
// afterwards does not change the exchange in flight.
#include "engine/base/Ref.h"

#include <functional>
#include <string>
#include <vector>

namespace engine {

class HttpClient;
class HttpResponse;

class HttpRequest : public Ref {
public:
    enum class Type { GET, POST };
    // Runs on the main thread, once, when the exchange has ended (either way).
    using Callback = std::function<void(HttpClient* client, HttpResponse* response)>;

    HttpRequest() = default;
    // A new request handed out autoreleased.
    static HttpRequest* create();

    void setUrl(const std::string& url) { _url = url; }
    const std::string& getUrl() const { return _url; }

    void setRequestType(Type type) { _type = type; }
    Type getRequestType() const { return _type; }

    // Header lines as sent, "Name: value" (or "Name:value"; "Name:" sends the
    // header with an empty value). A line holding a
    // line break or a zero byte makes the request fail without being sent.
    void setHeaders(const std::vector<std::string>& headers) { _headers = headers; }
    const std::vector<std::string>& getHeaders() const { return _headers; }

    // The body of a POST (a form body unless a Content-Type line says otherwise).
    void setRequestData(const char* data, std::size_t size) { _data.assign(data, data + size); }
    void setRequestData(const std::string& data) { _data.assign(data.begin(), data.end()); }
    const std::vector<char>& getRequestData() const { return _data; }
    std::string getRequestDataString() const { return std::string(_data.begin(), _data.end()); }

    void setTag(const std::string& tag) { _tag = tag; }
    const std::string& getTag() const { return _tag; }

    void setResponseCallback(Callback callback) { _callback = std::move(callback); }
    const Callback& getResponseCallback() const { return _callback; }

private:
    std::string _url;
    Type _type = Type::GET;
    std::vector<std::string> _headers;
    std::vector<char> _data;
    std::string _tag;
    Callback _callback;
};

}  // namespace engine
