/*
 * Names a JSON value's type for messages to the user, taking the wording from RecordTexts.
 */
#include "tools/release-protocol/JsonKind.h"

#include "tools/release-protocol/RecordTexts.h"

#include <nlohmann/json.hpp>

std::string jsonKind(const nlohmann::json& value)
{
    using Type = nlohmann::json::value_t;
    switch (value.type()) {
    case Type::object:
        return RecordTexts::kindObject;
    case Type::array:
        return RecordTexts::kindArray;
    case Type::string:
        return RecordTexts::kindString;
    case Type::boolean:
        return RecordTexts::kindBoolean;
    case Type::null:
        return RecordTexts::kindNull;
    // nlohmann has separate types for signed, unsigned and floating-point numbers; they all land
    // here, and dump() gives their digits, such as 7 or 1.5.
    default:
        return RecordTexts::kindNumber(value.dump());
    }
}
