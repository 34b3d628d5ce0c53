#pragma once

#include <string>

// What the record decoder says is wrong with a release record, in the user's language: installers
// show it in the detail as it is.
namespace RecordTexts {
inline std::string notObject(const std::string& kind) { return "正式版本记录应为对象，实为" + kind; }
inline std::string missing(const std::string& name) { return "正式版本记录缺少 " + name; }
inline std::string memberRejected(const std::string& name, const std::string& expected, const std::string& kind)
{
    return "正式版本记录的 " + name + " 应为" + expected + "，实为" + kind;
}

// What a record's member should have been.
inline constexpr char expectedString[] = "字符串";
inline constexpr char expectedInteger[] = "64 位有符号整数";
inline constexpr char expectedURLString[] = "网址字符串";
inline constexpr char expectedValidURL[] = "有效的网址";

// The kind of a JSON value that stood where another was expected.
inline constexpr char kindObject[] = "对象";
inline constexpr char kindArray[] = "数组";
inline constexpr char kindString[] = "字符串";
inline constexpr char kindBoolean[] = "布尔值";
inline constexpr char kindNull[] = "空值";
inline std::string kindNumber(const std::string& value) { return "数字 " + value; }
} // namespace RecordTexts
