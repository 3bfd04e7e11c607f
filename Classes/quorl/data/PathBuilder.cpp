/*
 * Grows one string in place, so calls chain: create("a"), append("b"), setSeprator("."),
 * append("c") build "a/b.c"; an empty start still gets a leading separator.
 */
#include "Classes/quorl/data/PathBuilder.h"

#include "engine/base/Create.h"

namespace quorl {
namespace data {

PathBuilder* PathBuilder::create(const std::string& path) { return engine::create(new PathBuilder(path)); }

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
