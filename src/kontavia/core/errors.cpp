/*
 * Builds a log line from an exception's run-time class and its message.
 */
#include "kontavia/core/errors.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace kontavia {

std::string describe_failure(const std::exception& failure) {
    const char* raw_name = typeid(failure).name();
    int status = 0;
    // __cxa_demangle allocates with malloc, hence std::free. If it fails, the raw type name is
    // used.
    const std::unique_ptr<char, decltype(&std::free)> name(
        abi::__cxa_demangle(raw_name, nullptr, nullptr, &status), &std::free);
    const std::string kind = status == 0 && name ? name.get() : raw_name;
    return kind + ": " + failure.what();
}

}  // namespace kontavia
