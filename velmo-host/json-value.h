// A small JSON reader for the module descriptions: objects, arrays, strings,
// numbers, true, false and null, as RFC 8259 writes them.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace velmo::host
{

class JsonValue;
using JsonObject = std::map<std::string, JsonValue, std::less<>>;
using JsonArray = std::vector<JsonValue>;

class JsonValue
{
public:
    JsonValue() = default;
    explicit JsonValue(bool b) : value(b) {}
    explicit JsonValue(double d) : value(d) {}
    explicit JsonValue(std::string s) : value(std::move(s)) {}
    explicit JsonValue(JsonArray a) : value(std::make_shared<JsonArray>(std::move(a))) {}
    explicit JsonValue(JsonObject o) : value(std::make_shared<JsonObject>(std::move(o))) {}

    bool isNull() const { return std::holds_alternative<std::monostate>(value); }
    bool isBool() const { return std::holds_alternative<bool>(value); }
    bool isNumber() const { return std::holds_alternative<double>(value); }
    bool isString() const { return std::holds_alternative<std::string>(value); }
    bool isArray() const { return std::holds_alternative<std::shared_ptr<JsonArray>>(value); }
    bool isObject() const { return std::holds_alternative<std::shared_ptr<JsonObject>>(value); }

    // Each accessor requires the matching kind (checked by the caller with isX()).
    bool asBool() const { return std::get<bool>(value); }
    double asNumber() const { return std::get<double>(value); }
    const std::string& asString() const { return std::get<std::string>(value); }
    const JsonArray& asArray() const { return *std::get<std::shared_ptr<JsonArray>>(value); }
    const JsonObject& asObject() const { return *std::get<std::shared_ptr<JsonObject>>(value); }

    // The member name of an object, or null when absent or not an object.
    const JsonValue* find(std::string_view name) const;

private:
    std::variant<std::monostate, bool, double, std::string, std::shared_ptr<JsonArray>, std::shared_ptr<JsonObject>>
        value;
};

// Parses one JSON document (strings as UTF-8; \u escapes, surrogate pairs
// included, become UTF-8). Nesting deeper than 64 levels is refused. nullopt,
// with error naming the line and column, for text that is not JSON. Throws
// only std::bad_alloc.
std::optional<JsonValue> parseJson(std::string_view text, std::string& error);

}  // namespace velmo::host
