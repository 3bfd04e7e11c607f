/*
 * Checks that each append adds the current separator and then the part, and that the setters hand
 * back the same autoreleased builder, which the pool opened in each test owns.
 */
#include "Classes/quorl/data/PathBuilder.h"

#include <gtest/gtest.h>

using quorl::data::PathBuilder;

TEST(QuorlPathBuilder, AppendsWithTheCurrentSeparator) {
    engine::AutoreleasePool pool;
    EXPECT_EQ(PathBuilder::create("me")->append("scores")->build(), "me/scores");
    EXPECT_EQ(PathBuilder::create("")->append("x")->build(), "/x");
    EXPECT_EQ(PathBuilder::create("me")->build(), "me");
    // An empty part still brings its separator, so two of them after "me" leave two slashes.
    EXPECT_EQ(PathBuilder::create("me")->append("")->append("")->build(), "me//");

    // A new separator applies only to later appends.
    PathBuilder* builder = PathBuilder::create("a")->append("b");
    EXPECT_EQ(builder->setSeprator(".")->build(), "a/b");
    EXPECT_EQ(builder->append("c")->build(), "a/b.c");
    EXPECT_EQ(builder->setSeprator("::")->append("d")->build(), "a/b.c::d");
}

TEST(QuorlPathBuilder, ChainsOnOneAutoreleasedObject) {
    engine::AutoreleasePool pool;
    PathBuilder* builder = PathBuilder::create("me");
    EXPECT_TRUE(pool.contains(builder));
    EXPECT_EQ(builder->getReferenceCount(), 1u);
    EXPECT_EQ(builder->append("friends"), builder);
    EXPECT_EQ(builder->setSeprator("/"), builder);
    // This reference carries the builder past the clearing of the pool, and the release at the end
    // gives it back.
    builder->retain();
    pool.clear();
    EXPECT_EQ(builder->getReferenceCount(), 1u);
    EXPECT_EQ(builder->build(), "me/friends");
    builder->release();
}
