/*
 * Hands out heap-allocated requests that are already autoreleased, so a caller that wants to keep
 * one must retain it.
 */
#include "engine/network/HttpRequest.h"

#include "engine/network/HttpResponse.h"

namespace engine {

HttpRequest* HttpRequest::create() {
    auto* request = new HttpRequest();
    request->autorelease();
    return request;
}

HttpResponse::HttpResponse(HttpRequest* request) : _request(request) {}

HttpResponse::~HttpResponse() = default;

}  // namespace engine
