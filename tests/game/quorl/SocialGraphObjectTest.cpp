// Graph objects read and write their value by slash paths.
#include "Classes/quorl/facebook/GraphObject.h"
#include "Classes/quorl/utils/JsonUtils.h"
#include "engine/base/Create.h"
#include "engine/base/Ref.h"

#include <gtest/gtest.h>

using quorl::facebook::GraphObject;
using quorl::facebook::GraphUser;

namespace {

// Parses the text and passes the resulting value to init on a new object. The tests never release
// what they get, so each one opens an AutoreleasePool before calling this.
GraphObject* fromJson(const std::string& json) {
    return engine::create(new GraphObject(), &GraphObject::init, quorl::utils::JsonUtils::parse(json));
}

}  // namespace

TEST(SocialGraphObject, StartsAsAnEmptyMap) {
    engine::AutoreleasePool pool;
    GraphObject object;
    EXPECT_EQ(object.getValue().getType(), engine::Value::Type::MAP);
    EXPECT_TRUE(object.getValue().asValueMap().empty());
    EXPECT_FALSE(object.hasProperty("id"));
}

TEST(SocialGraphObject, PropertyListsAreMadeOnlyFromArrays) {
    engine::AutoreleasePool pool;
    // The third element is a bare string: it must still become an object holding that string, so
    // the list has three entries and not two.
    GraphObject* answer = fromJson(R"({"data":[{"id":"1"},{"id":"2"},"x"],"object":{"a":1},"text":"abc"})");
    auto list = answer->getPropertyAsList<GraphUser>("data");
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list.at(0)->getId(), "1");
    EXPECT_EQ(list.at(1)->getId(), "2");
    EXPECT_EQ(list.at(2)->getValue().asString(), "x");
    EXPECT_EQ(list.at(0)->getReferenceCount(), 1u) << "the list is the elements' only owner";
    // A map, a missing key and a string each give an empty list, not a list of one element, so
    // callers can loop over the result without checking the type first.
    EXPECT_TRUE(answer->getPropertyAsList<GraphObject>("object").empty());
    EXPECT_TRUE(answer->getPropertyAsList<GraphObject>("missing").empty());
    EXPECT_TRUE(answer->getPropertyAsList<GraphObject>("text").empty());

    // Elements are copies: changing one leaves the answer as it was.
    list.at(0)->set("id", "changed");
    EXPECT_EQ(answer->getPropertyAsList<GraphUser>("data").at(0)->getId(), "1");
}

TEST(SocialGraphObject, SinglePropertiesAreCopiesOrNothing) {
    engine::AutoreleasePool pool;
    GraphObject* answer = fromJson(R"({"text":"abc","location":{"name":"Lagos"}})");
    GraphObject* text = answer->getProperty<GraphObject>("text");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->getValue().getType(), engine::Value::Type::STRING);
    EXPECT_EQ(text->getValue().asString(), "abc");
    GraphObject* location = answer->getProperty<GraphObject>("location");
    ASSERT_NE(location, nullptr);
    EXPECT_EQ(location->getString("name"), "Lagos");
    EXPECT_EQ(answer->getProperty<GraphObject>("nothing"), nullptr);
    // A path that fails only at its last step gives null just like a missing top-level key.
    EXPECT_EQ(answer->getProperty<GraphObject>("location/nothing"), nullptr);
}

TEST(SocialGraphObject, SettersWriteByPathAndLongsAsText) {
    engine::AutoreleasePool pool;
    GraphObject* object = GraphObject::createForPost();
    EXPECT_EQ(object->get("fbsdk:create_object").getType(), engine::Value::Type::INTEGER);
    EXPECT_EQ(object->getInt("fbsdk:create_object"), 1);

    // Neither a nor b exists yet, so the setter has to make the maps in between; the later check
    // of a/b relies on that.
    object->set("a/b/c", 5);
    object->set("flag", true);
    // 5000000000 is above the 32-bit limit of 2147483647. It is kept as text, and getLong turns
    // the text back into the whole number.
    object->set("big", 5000000000L);
    object->set("name", std::string("Ada"));
    // Without an overload for C strings, a literal would convert to bool before std::string, so
    // this checks that the text itself is stored.
    object->set("title", "Cadet");
    object->set("raw", engine::Value(0.5));
    EXPECT_EQ(object->getInt("a/b/c"), 5);
    EXPECT_TRUE(object->getBool("flag"));
    EXPECT_EQ(object->get("big").getType(), engine::Value::Type::STRING);
    EXPECT_EQ(object->getLong("big"), 5000000000L);
    EXPECT_EQ(object->getString("name"), "Ada");
    EXPECT_EQ(object->getString("title"), "Cadet");
    EXPECT_DOUBLE_EQ(object->getDouble("raw"), 0.5);
    EXPECT_TRUE(object->hasProperty("a/b"));
    // Clearing a/b takes c away with it but leaves the parent a in place, now without entries.
    object->clear("a/b");
    EXPECT_FALSE(object->hasProperty("a/b"));
    EXPECT_TRUE(object->hasProperty("a"));
}
