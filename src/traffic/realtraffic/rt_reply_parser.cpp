#include "traffic/realtraffic/rt_reply_parser.hpp"

#include <stdexcept>
#include <utility>
#include <vector>

#include <fmt/format.h>

namespace kiv {

namespace {

using nlohmann::json;

// Builds the value from the parser's events as the library's own parser does (a repeated
// key keeps its last value), counting the values and checking the texts on the way.
class BoundedReplyBuilder final : public nlohmann::json_sax<json> {
public:
    explicit BoundedReplyBuilder(json& root) : root_(root) {}

    bool null() override { return add(nullptr); }
    bool boolean(bool value) override { return add(value); }
    bool number_integer(number_integer_t value) override { return add(value); }
    bool number_unsigned(number_unsigned_t value) override { return add(value); }
    bool number_float(number_float_t value, const string_t&) override { return add(value); }
    bool string(string_t& value) override {
        checkText(value);
        // The parser clears its text before it reads the next one: the text can be moved.
        return add(std::move(value));
    }
    bool binary(binary_t& value) override { return add(std::move(value)); }

    bool start_object(std::size_t) override { return open(json::value_t::object); }
    bool key(string_t& name) override {
        checkText(name);
        member_ = &open_.back()->get_ref<json::object_t&>()[std::move(name)];
        return true;
    }
    bool end_object() override { return close(); }
    bool start_array(std::size_t) override { return open(json::value_t::array); }
    bool end_array() override { return close(); }

    bool parse_error(std::size_t, const std::string&, const json::exception& error) override {
        // Thrown as what it is, as the library's own parser throws it.
        if (const auto* parse = dynamic_cast<const json::parse_error*>(&error)) throw *parse;
        if (const auto* range = dynamic_cast<const json::out_of_range*>(&error)) throw *range;
        throw std::runtime_error(error.what());
    }

private:
    static void checkText(const string_t& text) {
        if (text.size() > maximumReplyText_chars)
            throw std::length_error(
                fmt::format("the reply holds a text of more than {} characters", maximumReplyText_chars));
    }

    // The new value in its place: the root, the next item of the open array, or the
    // member of the open object whose key came last.
    template <class Value>
    json* place(Value&& value) {
        if (++values_ > maximumReplyValues)
            throw std::length_error(fmt::format("the reply holds more than {} values", maximumReplyValues));
        if (open_.empty()) {
            root_ = json(std::forward<Value>(value));
            return &root_;
        }
        if (open_.back()->is_array()) {
            json::array_t& items = open_.back()->get_ref<json::array_t&>();
            items.emplace_back(std::forward<Value>(value));
            return &items.back();
        }
        *member_ = json(std::forward<Value>(value));
        return member_;
    }
    template <class Value>
    bool add(Value&& value) {
        place(std::forward<Value>(value));
        return true;
    }
    bool open(json::value_t type) {
        open_.push_back(place(type));
        return true;
    }
    bool close() {
        open_.pop_back();
        return true;
    }

    json& root_;
    std::vector<json*> open_;   // the objects and arrays being filled, innermost last
    json* member_ = nullptr;    // the member whose key the open object read last
    std::size_t values_ = 0;
};

} // namespace

nlohmann::json gf_parseRtReply(std::string_view body) {
    json reply;
    BoundedReplyBuilder builder(reply);
    json::sax_parse(body, &builder);
    return reply;
}

} // namespace kiv
