/*
 * Builds the social network's request and feed dialogs and tracks them while they are on screen. A
 * builder gathers its parameters in a map, and build() copies them into a WebDialog together with
 * an adapter that turns the platform's result map into the arguments of the builder's own
 * callback. show() then puts the dialog on a shared pending list and passes it to the platform
 * half. On completion the adapter runs first, and the dialog leaves the list after it.
 */
#include "Classes/quorl/facebook/WebDialog.h"

#include "Classes/quorl/facebook/Platform.h"
#include "Classes/quorl/utils/JsonUtils.h"
#include "Classes/quorl/utils/StringUtils.h"
#include "engine/base/Create.h"
#include "engine/base/Log.h"

namespace quorl {
namespace facebook {

// Holds the reference that keeps a shown dialog alive after its autoreleased one is gone; show()
// adds the entry and the completion wrapper removes it.
engine::RefVector<WebDialog> WebDialog::_dialogs;

namespace {

// The text form of a result entry; empty when the entry is missing.
std::string entryText(const engine::ValueMap& result, const std::string& key) {
    // A missing entry and one holding empty text look the same to the caller.
    auto it = result.find(key);
    return it == result.end() ? std::string() : it->second.asString();
}

}  // namespace

WebDialog::WebDialog() : _impl(Platform::getInstance()->createWebDialogImpl()) {}

WebDialog::~WebDialog() = default;

WebDialog* WebDialog::create(const std::string& dialog, const engine::ValueMap& params, const Callback& callback) {
    return engine::create(new WebDialog(), [&](WebDialog* webDialog) {
        webDialog->_dialog = dialog;
        webDialog->_params = params;
        webDialog->_callback = callback;
        return true;
    });
}

void WebDialog::show() {
    // The count is taken before this dialog joins the list, so the first one logs 0.
    engine::log("Dialog::show - showing %ld dialog(s)", static_cast<long>(_dialogs.size()));
    ZK_ASSERT(!_dialogs.contains(this), "Dialog is being shown twice");
    _dialogs.pushBack(this);

    // The platform runs this wrapper when the dialog completes: the caller's
    // callback first, then the dialog leaves the pending list (which may
    // delete it, so nothing touches it afterwards).
    Callback previous = _callback;
    // Must be in place before the platform's show below, which works with the callback as it
    // stands at that call. The raw this stays valid because the pending list holds the dialog
    // until the erase.
    _callback = [this, previous](int error, engine::ValueMap& result) {
        if (previous) previous(error, result);
        _dialogs.eraseObject(this);
    };

    if (!_impl) {
        engine::log("Dialog::show - no platform to show the dialog through");
        return;
    }
    _impl->show(this);
}

RequestDialogBuilder* RequestDialogBuilder::setMessage(const std::string& message) {
    _params["message"] = engine::Value(message);
    return this;
}

RequestDialogBuilder* RequestDialogBuilder::setTitle(const std::string& title) {
    _params["title"] = engine::Value(title);
    return this;
}

RequestDialogBuilder* RequestDialogBuilder::setTo(const std::string& to) {
    _params["to"] = engine::Value(to);
    return this;
}

RequestDialogBuilder* RequestDialogBuilder::setTo(const std::vector<std::string>& to) {
    // Shares the "to" key with the single-id overload, so the later call wins; ids "12" and "34"
    // are stored as "12,34".
    _params["to"] = engine::Value(utils::StringUtils::join(to, ","));
    return this;
}

RequestDialogBuilder* RequestDialogBuilder::setActionType(const std::string& actionType) {
    _params["action_type"] = engine::Value(actionType);
    return this;
}

RequestDialogBuilder* RequestDialogBuilder::setObjectId(const std::string& objectId) {
    _params["object_id"] = engine::Value(objectId);
    return this;
}

RequestDialogBuilder* RequestDialogBuilder::setType(int type) {
    // Kept as an integer, so type 3 is sent as {"_t":3}, whereas setData values are quoted; both
    // write to the same map.
    _data["_t"] = engine::Value(type);
    return this;
}

RequestDialogBuilder* RequestDialogBuilder::setData(const std::string& key, const std::string& value) {
    _data[key] = engine::Value(value);
    return this;
}

RequestDialogBuilder* RequestDialogBuilder::setCallback(const Callback& callback) {
    _callback = callback;
    return this;
}

WebDialog* RequestDialogBuilder::build() {
    // Serialized only here, so data set after build() needs another build(); with no data set the
    // text is "{}".
    _params["data"] = engine::Value(utils::JsonUtils::toJsonString(_data));
    WebDialog::Callback wrapped;
    if (_callback) {
        // The lambda holds a copy rather than this, since the builder may be released before the
        // dialog completes.
        Callback callback = _callback;
        wrapped = [callback](int error, engine::ValueMap& result) {
            const std::string requestId = entryText(result, "request");
            // Recipients sit under "to[0]", "to[1]", ...; the first gap ends the list.
            std::vector<std::string> recipients;
            // With "to[0]", "to[1]" and "to[3]" in the result, two recipients are reported; with
            // no "to[0]" the list is empty and the callback still runs.
            for (int index = 0;; ++index) {
                auto it = result.find("to[" + std::to_string(index) + "]");
                if (it == result.end()) break;
                recipients.push_back(it->second.asString());
            }
            callback(error, requestId, recipients);
        };
    }
    return WebDialog::create("apprequests", _params, wrapped);
}

FeedDialogBuilder* FeedDialogBuilder::setName(const std::string& name) {
    _params["name"] = engine::Value(name);
    return this;
}

FeedDialogBuilder* FeedDialogBuilder::setLink(const std::string& link) {
    _params["link"] = engine::Value(link);
    return this;
}

FeedDialogBuilder* FeedDialogBuilder::setCaption(const std::string& caption) {
    _params["caption"] = engine::Value(caption);
    return this;
}

FeedDialogBuilder* FeedDialogBuilder::setDescription(const std::string& description) {
    _params["description"] = engine::Value(description);
    return this;
}

FeedDialogBuilder* FeedDialogBuilder::setTo(const std::string& to) {
    _params["to"] = engine::Value(to);
    return this;
}

FeedDialogBuilder* FeedDialogBuilder::setCallback(const Callback& callback) {
    _callback = callback;
    return this;
}

WebDialog* FeedDialogBuilder::build() {
    // Stays empty when no callback was set, which show()'s wrapper checks for before calling.
    WebDialog::Callback wrapped;
    if (_callback) {
        Callback callback = _callback;
        wrapped = [callback](int error, engine::ValueMap& result) { callback(error, entryText(result, "post_id")); };
    }
    return WebDialog::create("feed", _params, wrapped);
}

}  // namespace facebook
}  // namespace quorl
