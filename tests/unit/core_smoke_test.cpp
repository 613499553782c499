/*
 * Checks the writer's one-line form on a single small object.
 */
#include "kontavia/core/json.h"

#include <gtest/gtest.h>

TEST(JsonWriter, WritesOneLine) {
    EXPECT_EQ(kontavia::write_json(boost::json::value{{"a", 1}}), "{\"a\": 1}");
}
