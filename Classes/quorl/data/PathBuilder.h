#pragma once
// Assembles value-path text one segment at a time.
#include <string>

#include "engine/base/Ref.h"

namespace quorl {
namespace data {

class PathBuilder : public engine::Ref {
public:
    // A new autoreleased builder whose path starts as the given text.
    static PathBuilder* create(const std::string& path);

    // Adds separator + segment to the path; returns this builder.
    PathBuilder* append(const std::string& segment);
    // Separator for later appends (starts as "/"); returns this builder.
    PathBuilder* setSeprator(const std::string& separator);
    const std::string& build() const { return path; }

private:
    explicit PathBuilder(const std::string& start) : path(start) {}

    std::string path;
    std::string separator = "/";
};

}  // namespace data
}  // namespace quorl
