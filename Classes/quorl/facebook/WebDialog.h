#pragma once
// Dialogs the social network draws for the user's own confirmation: friend
// requests ("apprequests") and feed posts ("feed"). The platform shows them
// and returns the outcome as a map.
#include "engine/base/Ref.h"
#include "engine/base/Value.h"
#include "engine/scene/RefVector.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace quorl {
namespace facebook {

class WebDialog;

// The platform half: shows the dialog and, on completion, runs the dialog's
// callback (as it was when show was called).
class WebDialogImpl {
public:
    virtual ~WebDialogImpl() = default;
    virtual void show(WebDialog* dialog) = 0;
};

class WebDialog : public engine::Ref {
public:
    using Callback = std::function<void(int error, engine::ValueMap& result)>;

    ~WebDialog() override;

    // A new autoreleased dialog.
    static WebDialog* create(const std::string& dialog, const engine::ValueMap& params, const Callback& callback);

    void setDialog(const std::string& dialog) { _dialog = dialog; }
    const std::string& getDialog() const { return _dialog; }
    // Replaces the whole parameter map.
    void setParams(const engine::ValueMap& params) { _params = params; }
    const engine::ValueMap& getParams() const { return _params; }
    void setCallback(const Callback& callback) { _callback = callback; }
    const Callback& getCallback() const { return _callback; }

    // Shows the dialog. The pending list keeps it alive until its callback
    // has run, so the caller keeps no reference.
    void show();

    // The dialogs shown and not yet completed.
    static const engine::RefVector<WebDialog>& getPendingDialogs() { return _dialogs; }

private:
    WebDialog();

    std::string _dialog;
    engine::ValueMap _params;
    Callback _callback;
    std::unique_ptr<WebDialogImpl> _impl;

    static engine::RefVector<WebDialog> _dialogs;
};

// Fills the parameters of a friend-request dialog. An ordinary counted
// object: made with new, released by its maker once the dialog is built.
class RequestDialogBuilder : public engine::Ref {
public:
    using Callback =
        std::function<void(int error, const std::string& requestId, const std::vector<std::string>& recipients)>;

    RequestDialogBuilder() = default;

    RequestDialogBuilder* setMessage(const std::string& message);
    RequestDialogBuilder* setTitle(const std::string& title);
    RequestDialogBuilder* setTo(const std::string& to);
    // The ids joined by ",".
    RequestDialogBuilder* setTo(const std::vector<std::string>& to);
    RequestDialogBuilder* setActionType(const std::string& actionType);
    RequestDialogBuilder* setObjectId(const std::string& objectId);
    // Custom data sent with the request: "_t" holds the integer type.
    RequestDialogBuilder* setType(int type);
    RequestDialogBuilder* setData(const std::string& key, const std::string& value);
    RequestDialogBuilder* setCallback(const Callback& callback);

    const engine::ValueMap& getParams() const { return _params; }
    const engine::ValueMap& getData() const { return _data; }

    // A new autoreleased "apprequests" dialog carrying the data as JSON text
    // under "data"; the caller still has to show it. Its callback hears the
    // request id (empty when nothing was sent) and the recipients.
    WebDialog* build();

private:
    engine::ValueMap _params;
    engine::ValueMap _data;
    Callback _callback;
};

// Fills the parameters of a feed dialog (a plain value).
class FeedDialogBuilder {
public:
    using Callback = std::function<void(int error, const std::string& postId)>;

    FeedDialogBuilder* setName(const std::string& name);
    FeedDialogBuilder* setLink(const std::string& link);
    FeedDialogBuilder* setCaption(const std::string& caption);
    FeedDialogBuilder* setDescription(const std::string& description);
    FeedDialogBuilder* setTo(const std::string& to);
    FeedDialogBuilder* setCallback(const Callback& callback);

    const engine::ValueMap& getParams() const { return _params; }

    // A new autoreleased "feed" dialog; its callback hears the post id.
    WebDialog* build();

private:
    engine::ValueMap _params;
    Callback _callback;
};

}  // namespace facebook
}  // namespace quorl
