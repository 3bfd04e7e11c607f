#pragma once
// Web dialogs' platform half on Android: numbers each dialog (apart from
// graph requests), keeps its callback, and calls Java WebDialog.show; the
// outcome comes back through WebDialog.nativeCompleteAppRequest.
#include "Classes/quorl/facebook/WebDialog.h"

#include <jni.h>

#include <map>

namespace quorl {
namespace jni {

class WebDialogAndroid : public facebook::WebDialogImpl {
public:
    void show(facebook::WebDialog* dialog) override;
    // Runs and forgets the callback stored under the code (its low 32 bits)
    // with the response's map (empty when it is not a JSON object).
    static void complete(jlong code, int error, const std::string& response);

private:
    static int _requestCode;
    static std::map<int, facebook::WebDialog::Callback> _callbacks;
};

}  // namespace jni
}  // namespace quorl
