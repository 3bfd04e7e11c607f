#pragma once
// Graph requests' platform half on Android: numbers each request, keeps its
// callback, and calls Java Request.request; the answer comes back through
// the native entry point Request.nativeCallback.
#include "Classes/quorl/facebook/Request.h"

#include <jni.h>

#include <map>

namespace quorl {
namespace jni {

class RequestAndroid : public facebook::RequestImpl {
public:
    void execute(facebook::Request* request) override;
    // Runs and forgets the callback stored under the code (its low 32 bits);
    // an unknown code changes nothing.
    static void complete(jlong code, int error, const std::string& result);

private:
    static int _requestCode;
    static std::map<int, facebook::Request::Callback> _callbacks;
};

}  // namespace jni
}  // namespace quorl
