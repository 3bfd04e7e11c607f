#pragma once
// Log forms of texts that carry personal data (graph answers, dialog results,
// profile forms): member names and lengths, never the content, so a log
// shows what arrived without the names, e-mail, location, picture address or
// ids in it.
#include "engine/base/Value.h"

#include <string>

namespace quorl::utils {

class LogPrivacy {
public:
    // {name:<4 bytes>,location:{name:<5 bytes>},list:[2 elements]}; numbers
    // and booleans show their type only.
    static std::string describe(const engine::Value& value);
    // The same for JSON text; text that does not parse shows as its length.
    static std::string describeJson(const std::string& text);
    // A form body as its keys with the length of each value once decoded:
    // gameId=<24 bytes>&email=<13 bytes>.
    static std::string describeForm(const std::string& body);
};

}  // namespace quorl::utils
