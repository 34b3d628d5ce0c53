#pragma once

#include <nlohmann/json_fwd.hpp>

#include <string>

// What a JSON value is, in the user's words: "字符串", "对象", … ; a number with its value
// ("数字 7"), which is short. Any thread.
std::string jsonKind(const nlohmann::json& value);
