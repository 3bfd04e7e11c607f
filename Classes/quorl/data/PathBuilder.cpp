/*
 * Joins segments into one path, so "me" with "scores" appended gives "me/scores"; a new separator
 * affects later appends only, since text already joined is kept.
 */
#include "Classes/quorl/data/PathBuilder.h"

namespace quorl {
namespace data {

PathBuilder* PathBuilder::create(const std::string& path) {
    auto* builder = new PathBuilder(path);
    builder->autorelease();
    return builder;
}

PathBuilder* PathBuilder::append(const std::string& segment) {
    path += separator;
    path += segment;
    return this;
}

PathBuilder* PathBuilder::setSeprator(const std::string& newSeparator) {
    separator = newSeparator;
    return this;
}

}  // namespace data
}  // namespace quorl
