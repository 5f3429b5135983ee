#include "json_text.h"

#include "errors.h"

#include <memory>
#include <nlohmann/json.hpp>
#include <unordered_map>
#include <vector>

namespace vensara::json {
namespace {

// Values that any text may hold whatever its length: a short text is denser than its form on average.
constexpr std::size_t kAnyText = 64;

// Past this many keys an object's keys are looked up through an index: the ordered map's own lookup walks
// every key, and a text of millions of keys would take hours.
constexpr std::size_t kIndexedKeys = 32;

// Builds the tree from the parser's events, as the library's own builder does (a repeated key keeps its
// first place and takes its last value), and stops the parser at the first value beyond the bounds.
class BoundedBuilder {
public:
    enum class Failure { none, notJson, tooDeep, tooMany };

    explicit BoundedBuilder(std::size_t textBytes)
        : m_maxValues(kAnyText + textBytes / kMinBytesPerValue)
        , m_maxContainers(kAnyText + textBytes / kMinBytesPerContainer) {}

    bool null() { return add(Json(nullptr)); }
    bool boolean(bool value) { return add(Json(value)); }
    bool number_integer(Json::number_integer_t value) { return add(Json(value)); }
    bool number_unsigned(Json::number_unsigned_t value) { return add(Json(value)); }
    bool number_float(Json::number_float_t value, const Json::string_t&) { return add(Json(value)); }
    bool string(Json::string_t& value) { return add(Json(std::move(value))); }
    bool binary(Json::binary_t& value) { return add(Json::binary(std::move(value))); }
    bool start_object(std::size_t) { return open(Json::value_t::object); }
    bool start_array(std::size_t) { return open(Json::value_t::array); }
    bool end_object() { return close(); }
    bool end_array() { return close(); }
    bool key(Json::string_t& name);

    template <class Exception> bool parse_error(std::size_t, const std::string&, const Exception&) {
        return fail(Failure::notJson);
    }

    Failure failure() const { return m_failure; }
    Json take() { return std::move(m_root); }

private:
    struct Open {
        Json* value;
        std::unique_ptr<std::unordered_map<std::string, std::size_t>> keys; // once past kIndexedKeys
    };

    bool fail(Failure failure) {
        m_failure = failure;
        return false;
    }
    // Puts the value where the text has it: the root, the next item of a list or the value of the last key.
    // The places of open containers stay put: nothing is added beside them until they close.
    Json* place(Json value);
    bool add(Json value) {
        if (++m_values > m_maxValues) {
            return fail(Failure::tooMany);
        }
        place(std::move(value));
        return true;
    }
    bool open(Json::value_t type) {
        if (m_open.size() >= kMaxDepth) {
            return fail(Failure::tooDeep);
        }
        if (++m_values > m_maxValues || ++m_containers > m_maxContainers) {
            return fail(Failure::tooMany);
        }
        m_open.push_back({place(Json(type)), nullptr});
        return true;
    }
    bool close() {
        m_open.pop_back();
        return true;
    }

    std::size_t m_maxValues;
    std::size_t m_maxContainers;
    std::size_t m_values = 0;
    std::size_t m_containers = 0;
    Failure m_failure = Failure::none;
    Json m_root;
    std::vector<Open> m_open;
    Json* m_member = nullptr; // the value of the object key read last
};

Json* BoundedBuilder::place(Json value) {
    if (m_open.empty()) {
        m_root = std::move(value);
        return &m_root;
    }
    Json& container = *m_open.back().value;
    if (container.is_array()) {
        auto& items = container.get_ref<Json::array_t&>();
        items.push_back(std::move(value));
        return &items.back();
    }
    *m_member = std::move(value);
    return m_member;
}

bool BoundedBuilder::key(Json::string_t& name) {
    Open& object = m_open.back();
    // The ordered map's own list, to append a key without its lookup.
    auto& members = static_cast<Json::object_t::Container&>(object.value->get_ref<Json::object_t&>());
    if (!object.keys && members.size() >= kIndexedKeys) {
        object.keys = std::make_unique<std::unordered_map<std::string, std::size_t>>();
        for (std::size_t i = 0; i < members.size(); ++i) {
            object.keys->emplace(members[i].first, i);
        }
    }
    if (object.keys) {
        if (const auto found = object.keys->find(name); found != object.keys->end()) {
            m_member = &members[found->second].second;
            return true;
        }
    } else {
        for (auto& member : members) {
            if (member.first == name) {
                m_member = &member.second;
                return true;
            }
        }
    }
    if (members.size() >= kMaxKeys) {
        return fail(Failure::tooMany);
    }
    if (object.keys) {
        object.keys->emplace(name, members.size());
    }
    members.emplace_back(std::move(name), nullptr);
    m_member = &members.back().second;
    return true;
}

} // namespace

Json parse(std::string_view text, std::string_view subject) {
    BoundedBuilder builder(text.size());
    bool parsed = false;
    try {
        parsed = Json::sax_parse(text.begin(), text.end(), &builder);
    } catch (const Json::exception&) {
        parsed = false; // reported below as text that does not read
    }
    if (parsed) {
        return builder.take();
    }
    switch (builder.failure()) {
    case BoundedBuilder::Failure::tooDeep:
        throw FormatError(std::string(subject) + " is nested too deeply.");
    case BoundedBuilder::Failure::tooMany:
        throw FormatError(std::string(subject) + " holds too many values.");
    default:
        throw FormatError(std::string(subject) + " is not valid JSON.");
    }
}

std::string dump(const Json& value, int indent) {
    try {
        return value.dump(indent);
    } catch (const Json::type_error&) {
        throw FormatError(std::string(kNotUtf8));
    }
}

} // namespace vensara::json
