#pragma once
// The outcome of one HttpRequest, handed to its callback on the main thread.
#include "engine/base/Ref.h"
#include "engine/base/RefPtr.h"

#include <string>
#include <vector>

namespace engine {

class HttpRequest;

class HttpResponse : public Ref {
public:
    // Retains the request for as long as the response lives.
    explicit HttpResponse(HttpRequest* request);
    ~HttpResponse() override;

    HttpRequest* getHttpRequest() const { return _request; }

    // True when the exchange completed and the status code is 2xx.
    bool isSucceed() const { return _succeed; }
    // The HTTP status code; 0 when no reply arrived.
    long getResponseCode() const { return _responseCode; }
    const std::vector<char>& getResponseData() const { return _data; }
    std::string getResponseDataString() const { return std::string(_data.begin(), _data.end()); }
    // Header lines of the reply as received (without line ends).
    const std::vector<std::string>& getResponseHeaders() const { return _headers; }
    // Why the exchange failed ("" when it succeeded).
    const std::string& getErrorBuffer() const { return _error; }

    void setSucceed(bool succeed) { _succeed = succeed; }
    void setResponseCode(long code) { _responseCode = code; }
    void setResponseData(std::vector<char> data) { _data = std::move(data); }
    void setResponseHeaders(std::vector<std::string> headers) { _headers = std::move(headers); }
    void setErrorBuffer(std::string error) { _error = std::move(error); }

private:
    RefPtr<HttpRequest> _request;
    bool _succeed = false;
    long _responseCode = 0;
    std::vector<char> _data;
    std::vector<std::string> _headers;
    std::string _error;
};

}  // namespace engine
