/*
 * Allocates requests that start out autoreleased.
 */
#include "engine/network/HttpRequest.h"

namespace engine {

HttpRequest* HttpRequest::create() {
    auto* request = new HttpRequest();
    // Retain the result to keep it beyond the pool's release.
    request->autorelease();
    return request;
}

}  // namespace engine
