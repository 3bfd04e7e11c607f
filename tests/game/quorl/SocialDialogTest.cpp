// Web dialogs and their builders.
#include "tests/game/quorl/SocialTestSupport.h"

#include "Classes/quorl/facebook/Request.h"
#include "Classes/quorl/facebook/WebDialog.h"
#include "Classes/quorl/utils/JsonUtils.h"

using quorl::facebook::FeedDialogBuilder;
using quorl::facebook::Request;
using quorl::facebook::RequestDialogBuilder;
using quorl::facebook::WebDialog;
using social_test::completeDialog;
using Lines = std::vector<std::string>;

namespace {

class SocialDialog : public social_test::SocialFixture {
protected:
    // Each test completes what it showed: callbacks refer to its locals.
    void TearDown() override {
        // A dialog left pending would later call into locals that are gone, so forgetting to
        // complete one fails the test here.
        EXPECT_TRUE(WebDialog::getPendingDialogs().empty());
        SocialFixture::TearDown();
    }
    // Needs at least one shown dialog. The answer changes with each show, so a code that is wanted
    // later has to be copied first.
    const social_test::ScriptedNetwork::Sent& last() const { return network->dialogs.back(); }
};

// The error starts at -1 so that a delivered 0 differs from a callback that never ran, and the
// counter reveals a callback that ran twice.
struct Outcome {
    int calls = 0;
    int error = -1;
    std::string requestId;
    Lines recipients;
};

// A built request dialog whose callback fills the outcome.
WebDialog* requestDialog(Outcome& outcome, RequestDialogBuilder* builder = nullptr) {
    // A builder passed in is used up: it is released below just like one made here, and the caller
    // must not touch it again.
    auto* b = builder ? builder : new RequestDialogBuilder();
    // Holds the outcome by reference, so the outcome has to outlive the completion of the dialog.
    b->setCallback([&outcome](int error, const std::string& id, const Lines& to) {
        ++outcome.calls;
        outcome.error = error;
        outcome.requestId = id;
        outcome.recipients = to;
    });
    WebDialog* dialog = b->build();
    b->release();
    return dialog;
}

}  // namespace

TEST_F(SocialDialog, RequestDialogCarriesTitleMessageAndEmptyData) {
    auto* builder = new RequestDialogBuilder();
    EXPECT_EQ(builder->setTitle("Free coins")->setMessage("Come and play"), builder) << "setters chain";
    Outcome outcome;
    requestDialog(outcome, builder)->show();
    EXPECT_EQ(last().name, "apprequests");
    // Unset fields such as the recipients are left out, but the data is sent even when nothing was
    // put into it, as an empty JSON object.
    ASSERT_EQ(last().params.size(), 3u);
    EXPECT_EQ(last().params.at("title").asString(), "Free coins");
    EXPECT_EQ(last().params.at("message").asString(), "Come and play");
    EXPECT_EQ(last().params.at("data").asString(), "{}");
    completeDialog(last().code, 0, "{}");
    EXPECT_EQ(outcome.calls, 1);
}

TEST_F(SocialDialog, BuilderKeysAndTheDataAsJson) {
    auto* builder = new RequestDialogBuilder();
    builder->setTo(std::vector<std::string>{"1", "2", "3"})
        ->setActionType("send")
        ->setObjectId("obj")
        ->setType(2)
        ->setData("k", "v")
        ->setData("k", "w");
    Outcome outcome;
    requestDialog(outcome, builder)->show();
    const engine::ValueMap& sent = last().params;
    EXPECT_EQ(sent.at("to").asString(), "1,2,3");
    EXPECT_EQ(sent.at("action_type").asString(), "send");
    EXPECT_EQ(sent.at("object_id").asString(), "obj");
    engine::ValueMap data;
    // The data is parsed instead of compared as text, so the order in which its names are written
    // does not matter.
    ASSERT_TRUE(quorl::utils::JsonUtils::parse(sent.at("data").asString(), data)) << sent.at("data").asString();
    // The type travels inside the data under "_t", next to the caller's own entry, and not as a
    // parameter of the dialog.
    ASSERT_EQ(data.size(), 2u);
    EXPECT_EQ(data.at("_t").getType(), engine::Value::Type::INTEGER);
    EXPECT_EQ(data.at("_t").asInt(), 2);
    EXPECT_EQ(data.at("k").asString(), "w") << "setData replaces an earlier entry";
    completeDialog(last().code, 0, "{}");

    auto* single = new RequestDialogBuilder();
    single->setTo("77");
    EXPECT_EQ(single->getParams().at("to").asString(), "77");
    // This builder never went through requestDialog, so the test gives up the reference itself.
    single->release();
}

TEST_F(SocialDialog, RecipientsStopAtTheFirstMissingIndex) {
    struct Case {
        const char* response;
        const char* id;
        Lines recipients;
    };
    // Recipients are read from to[0] upwards until an index is missing: with 0, 1 and 3 present
    // the result is a and b, and with only to[1] it is empty. The id does not depend on them, and
    // a numeric 456 arrives as the text "456".
    const Case cases[] = {
        {R"({"request":"123","to[0]":"a","to[1]":"b","to[3]":"d"})", "123", {"a", "b"}},
        {R"({"request":456,"to[1]":"b"})", "456", {}},
        {R"({"to[0]":"a"})", "", {"a"}},
        {"", "", {}},            // a cancelled dialog: no JSON at all
        {"[\"x\"]", "", {}},     // JSON, but not an object
        {"not json", "", {}},
    };
    for (const Case& c : cases) {
        Outcome outcome;
        requestDialog(outcome)->show();
        // Completed inside the loop, because the callback refers to an outcome that ends with this
        // round.
        completeDialog(last().code, 0, c.response);
        EXPECT_EQ(outcome.calls, 1) << c.response;
        EXPECT_EQ(outcome.requestId, c.id) << c.response;
        EXPECT_EQ(outcome.recipients, c.recipients) << c.response;
    }
}

TEST_F(SocialDialog, DialogCodesAreCountedApartFromRequestCodes) {
    Outcome first, second;
    requestDialog(first)->show();
    const long a = last().code;
    Request::create("me")->execute();
    Request::create("me")->execute();
    requestDialog(second)->show();
    const long b = last().code;
    // The two requests executed in between do not use up a dialog code.
    EXPECT_EQ(b, a + 1);
    EXPECT_TRUE(logs.contains("WebDialogService::show - showing dialog #" + std::to_string(b) + "..."));
    EXPECT_TRUE(logs.contains("Dialog::show - showing 1 dialog(s)"));

    // The later dialog is answered first, which shows that the code picks the callback and not the
    // order of showing. A response with an error code still reaches it.
    completeDialog(b, 4, R"({"request":"9"})");
    EXPECT_EQ(second.calls, 1);
    EXPECT_EQ(second.error, 4);
    EXPECT_EQ(first.calls, 0);
    social_test::answerRequest(network->requests[0].code, 0, "{}");
    social_test::answerRequest(network->requests[1].code, 0, "{}");
    // Adding 3 times 2 to the power 32 changes only bits above the low 32, and the answer still
    // finds the first dialog.
    completeDialog(a + (3L << 32), 0, R"({"request":"8"})");
    EXPECT_EQ(first.requestId, "8");
    EXPECT_TRUE(WebDialog::getPendingDialogs().empty());
}

TEST_F(SocialDialog, PendingDialogsAreHeldUntilCompletedEvenWithoutACallback) {
    ASSERT_TRUE(WebDialog::getPendingDialogs().empty());
    {
        // Closing this pool drops the reference from create, so the single one counted below
        // belongs to the pending list.
        engine::AutoreleasePool frame;
        WebDialog::create("feed", engine::ValueMap(), nullptr)->show();
    }
    ASSERT_EQ(WebDialog::getPendingDialogs().size(), 1u);
    EXPECT_EQ(WebDialog::getPendingDialogs().front()->getReferenceCount(), 1u);
    completeDialog(last().code, 0, "{}");
    EXPECT_TRUE(WebDialog::getPendingDialogs().empty());

    WebDialog* twice = WebDialog::create("feed", engine::ValueMap(), nullptr);
    twice->show();
    // The second show is reported but still carried out: it adds another pending entry with its
    // own code, and each of the two has to be completed.
    twice->show();
    EXPECT_EQ(logs.assertions(), Lines{"Dialog is being shown twice"});
    EXPECT_EQ(WebDialog::getPendingDialogs().size(), 2u);
    // Index 0 is the dialog completed above, so the two shows are at 1 and 2.
    completeDialog(network->dialogs[1].code, 0, "{}");
    completeDialog(network->dialogs[2].code, 0, "{}");
    EXPECT_TRUE(WebDialog::getPendingDialogs().empty());
}

TEST_F(SocialDialog, FeedDialogCarriesItsKeysAndHearsThePostId) {
    // Lives on the stack, so unlike the request builders it is not released.
    FeedDialogBuilder builder;
    std::string postId = "?";
    int error = -1;
    builder.setName("Zarketa")
        ->setLink("https://example.com")
        ->setCaption("cap")
        ->setDescription("desc")
        ->setTo("5")
        ->setCallback([&](int e, const std::string& id) {
            error = e;
            postId = id;
        });
    builder.build()->show();
    EXPECT_EQ(last().name, "feed");
    const engine::ValueMap& sent = last().params;
    // The five texts and nothing more: the callback stays on this side and is not a parameter.
    EXPECT_EQ(sent.size(), 5u);
    EXPECT_EQ(sent.at("name").asString(), "Zarketa");
    EXPECT_EQ(sent.at("link").asString(), "https://example.com");
    EXPECT_EQ(sent.at("caption").asString(), "cap");
    EXPECT_EQ(sent.at("description").asString(), "desc");
    EXPECT_EQ(sent.at("to").asString(), "5");
    completeDialog(last().code, 0, R"({"post_id":"1_2"})");
    EXPECT_EQ(postId, "1_2");
    EXPECT_EQ(error, 0);

    // A builder can be built from again, and the new dialog reports to the same callback. The
    // empty response then replaces the earlier post id with an empty string.
    builder.build()->show();
    completeDialog(last().code, 1, "");
    EXPECT_EQ(postId, "");
    EXPECT_EQ(error, 1);
}
