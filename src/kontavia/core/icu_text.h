// Bridges between UTF-8 text and ICU: conversion to and from icu::UnicodeString and compiled
// regular expressions. Shared by the areas that search user text with ICU patterns.
// Pure and thread-safe; a compiled RegexPattern may be shared read-only between threads, each
// search needs its own matcher.
//
//   auto pattern = compile_icu_pattern(R"(\bRE-\d+)", UREGEX_CASE_INSENSITIVE);
//   icu::UnicodeString subject = to_icu("RE-12 vom 03.02.2024");
#pragma once

#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <memory>
#include <string>
#include <string_view>

namespace kontavia {

icu::UnicodeString to_icu(std::string_view text);
std::string from_icu(const icu::UnicodeString& text);

// The compiled pattern; throws std::logic_error when it does not compile (a programming error).
std::unique_ptr<icu::RegexPattern> compile_icu_pattern(std::string_view pattern,
                                                       uint32_t flags = 0);

}  // namespace kontavia
