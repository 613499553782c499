#include "kontavia/storage/user_record.h"

namespace kontavia {
namespace {

// Adds each visited member to a JSON object.
struct ObjectBuilder {
    boost::json::object& object;

    void operator()(std::string_view key, std::string_view text) const {
        object.emplace(key, boost::json::string_view(text));
    }
    void operator()(std::string_view key, bool flag) const { object.emplace(key, flag); }
    void operator()(std::string_view key, std::int64_t number) const {
        object.emplace(key, number);
    }
    void operator()(std::string_view key, const std::optional<std::int64_t>& number) const {
        if (number) {
            object.emplace(key, *number);
        } else {
            object.emplace(key, nullptr);
        }
    }
};

// Writes each visited member into the open object of a JsonWriter.
struct MemberWriter {
    JsonWriter& out;

    void operator()(std::string_view key, std::string_view text) const {
        out.key(key);
        out.string(text);
    }
    void operator()(std::string_view key, bool flag) const {
        out.key(key);
        out.boolean(flag);
    }
    void operator()(std::string_view key, std::int64_t number) const {
        out.key(key);
        out.integer(number);
    }
    void operator()(std::string_view key, const std::optional<std::int64_t>& number) const {
        out.key(key);
        if (number) {
            out.integer(*number);
        } else {
            out.null();
        }
    }
};

// The number of members of the JSON form, for reserving the object once.
constexpr std::size_t USER_MEMBER_COUNT = 38;

}  // namespace

boost::json::object user_record_json(const UserRecord& user) {
    boost::json::object object;
    object.reserve(USER_MEMBER_COUNT);
    visit_user_members(user, ObjectBuilder{object});
    return object;
}

void write_user_members(JsonWriter& out, const UserRecord& user) {
    visit_user_members(user, MemberWriter{out});
}

}  // namespace kontavia
