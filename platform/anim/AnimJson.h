#pragma once
// Reading animation content (controllers and clips) with errors that name
// the file and the place inside it ("layers[0].states[2].speed").

#include "platform/math/Math.h"
#include "platform/reflect/FieldCodec.h"

#include <nlohmann/json.hpp>

#include <initializer_list>
#include <string>
#include <string_view>

namespace platform::anim_json {

/// A place in a content file: the file's label and the path of keys to it.
class Place {
public:
    Place(std::string file, std::string path = {}) : file_(std::move(file)), path_(std::move(path)) {}

    Place At(std::string_view key) const {
        return Place(file_, path_.empty() ? std::string(key) : path_ + "." + std::string(key));
    }
    Place At(std::size_t index) const { return Place(file_, path_ + "[" + std::to_string(index) + "]"); }

    [[noreturn]] void Fail(const std::string& message) const {
        throw ContentError(file_ + ": " + (path_.empty() ? std::string() : path_ + ": ") + message);
    }
    const std::string& file() const { return file_; }
    const std::string& path() const { return path_; }

private:
    std::string file_;
    std::string path_;
};

const nlohmann::json& RequireObject(const nlohmann::json& v, const Place& p);
const nlohmann::json& RequireArray(const nlohmann::json& v, const Place& p);
/// Fails on keys outside `allowed` (catches misspelt keys in hand-written files).
void CheckKeys(const nlohmann::json& obj, std::initializer_list<std::string_view> allowed, const Place& p);

const nlohmann::json& Member(const nlohmann::json& obj, std::string_view key, const Place& p);
float Number(const nlohmann::json& v, const Place& p);
/// A whole number that fits an int.
int Integer(const nlohmann::json& v, const Place& p);
std::string String(const nlohmann::json& v, const Place& p);
bool Bool(const nlohmann::json& v, const Place& p);

float NumberOr(const nlohmann::json& obj, std::string_view key, float fallback, const Place& p);
bool BoolOr(const nlohmann::json& obj, std::string_view key, bool fallback, const Place& p);
std::string StringOr(const nlohmann::json& obj, std::string_view key, std::string fallback, const Place& p);

/// 1 to 4 numbers (a lone number or an array); returns how many were read.
int Vector(const nlohmann::json& v, Vec4& out, const Place& p);

} // namespace platform::anim_json
