#include <gtest/gtest.h>

#include "kontavia/core/json.h"

TEST(JsonWriter, WritesOneLine) {
    EXPECT_EQ(kontavia::write_json(boost::json::value{{"a", 1}}), "{\"a\": 1}");
}
