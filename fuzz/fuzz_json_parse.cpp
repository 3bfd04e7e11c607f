// JsonUtils::parse on arbitrary bytes. Where a parse succeeds, the value is
// written, the text parsed and written again: the two texts must carry the
// same content, byte for byte once map order is set aside, and the second
// tree must equal the one read back from the second text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "Classes/quorl/utils/JsonUtils.h"
#include "FuzzSupport.h"

using engine::Value;
using quorl::utils::JsonUtils;
using zk_fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static zk_fuzz::LogWatch watch;
    const int assertionsBefore = watch.assertions;
    const std::string text(reinterpret_cast<const char*>(data), size);

    bool ok = true;
    const Value first = JsonUtils::parse(text, &ok);

    engine::ValueMap map{{"sentinel", Value(1)}};
    const bool mapOk = JsonUtils::parse(text, map);
    check(mapOk == ok, "both parse forms agree on success", text);

    if (!ok) {
        check(first.isNull(), "a failed parse gives null", text);
        check(map == engine::ValueMap{{"sentinel", Value(1)}}, "a failed parse leaves the map alone", text);
        check(watch.assertions == assertionsBefore, "a failed parse raises no assertion", text);
        return 0;
    }
    const Value::Type rootType = first.getType();
    check(rootType == Value::Type::MAP || rootType == Value::Type::VECTOR, "the root is a container", text);
    if (rootType == Value::Type::MAP) check(map == first.asValueMap(), "the map form holds the object", text);

    bool ok2 = false;
    const Value second = JsonUtils::parse(JsonUtils::toJsonString(first), &ok2);
    check(ok2, "written text parses", text + "\n--->\n" + JsonUtils::toJsonString(first));
    // A number beyond the double range reads as infinity, is written as null
    // and read back as nothing: compare with the tree as that leaves it.
    const Value expected = zk_fuzz::withoutNulls(zk_fuzz::finiteOnly(first));
    const std::string text1 = JsonUtils::toJsonString(expected);
    const std::string text2 = JsonUtils::toJsonString(second);

    check(text1.size() == text2.size(), "the two texts have the same length", text1 + "\n--->\n" + text2);
    check(zk_fuzz::canonical(expected) == zk_fuzz::canonical(second), "the two texts carry the same content",
          text1 + "\n--->\n" + text2);
    if (!zk_fuzz::hasWideMap(expected)) check(text1 == text2, "the two texts are equal", text1 + "\n--->\n" + text2);

    bool ok3 = false;
    const Value third = JsonUtils::parse(text2, &ok3);
    check(ok3 && third == second, "the written form is a fixed point", text2);
    check(watch.assertions == assertionsBefore, "a good parse and write raise no assertion", text);
    return 0;
}
