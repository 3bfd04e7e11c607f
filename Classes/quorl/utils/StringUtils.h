#pragma once
// Splitting, joining and the number-to-text forms the toolkit stores.
#include <list>
#include <string>
#include <vector>

namespace quorl {
namespace utils {

class StringUtils {
public:
    // Every separator cuts and empty pieces stay, so the result always holds
    // at least one piece. An empty separator cannot cut: the text comes back
    // whole as the only piece.
    static std::vector<std::string> split(const std::string& text, const std::string& separator);

    static std::string join(const std::vector<std::string>& texts, const std::string& separator);
    static std::string join(const std::list<std::string>& texts, const std::string& separator);

    // Decimal for integers; fixed-point with 7 (float) or 16 (double) digits
    // after the point, never exponent form; booleans as "1" and "0".
    static std::string toString(int value);
    static std::string toString(long value);
    static std::string toString(float value);
    static std::string toString(double value);
    static std::string toString(bool value);

    StringUtils() = delete;
};

}  // namespace utils
}  // namespace quorl
