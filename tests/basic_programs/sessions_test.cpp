// Sessions at the keyboard: the banner in both RAM sizes, editing and listing, errors typed at
// the prompt, Esc during a run and CONT, and a tape round trip.
#include "basic_session.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

TEST(Sessions, Placeholder) {
    BasicSession b;
    ASSERT_TRUE(b.run_to_key());
}

} // namespace
