// A reply of the profile service from arbitrary bytes, as the profile client
// reads it: the reader either refuses it or gives its members, and an id or a
// name it would store passes the checks only when it is short and clean.
#include <cstddef>
#include <cstdint>
#include <string>

#include "Classes/KovaniProfileManager.h"
#include "FuzzSupport.h"

using zk_fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static zk_fuzz::LogWatch watch;
    const int assertionsBefore = watch.assertions;
    const std::string text(reinterpret_cast<const char*>(data), size);
    KovaniProfileManager::ReplyFields fields;
    if (!KovaniProfileManager::readReply(text, &fields)) {
        check(!fields.success && fields.userId.empty() && fields.userName.empty() && fields.newUserId.empty(),
              "a refused reply gives nothing", text);
    }
    for (const std::string* id : {&fields.userId, &fields.newUserId}) {
        if (!KovaniProfileManager::isUsableId(*id)) continue;
        check(!id->empty() && id->size() <= KovaniProfileManager::kMaxIdLength, "a usable id is short", *id);
        for (unsigned char c : *id) check(c > ' ' && c < 0x7f && c != '&' && c != '=', "a usable id is clean", *id);
    }
    if (KovaniProfileManager::isUsableName(fields.userName)) {
        check(fields.userName.size() <= KovaniProfileManager::kMaxNameLength, "a usable name is short", fields.userName);
        for (unsigned char c : fields.userName) check(c >= 0x20 && c != 0x7f, "a usable name has no control", fields.userName);
    }
    check(watch.assertions == assertionsBefore, "reading raises no assertion", text);
    return 0;
}
