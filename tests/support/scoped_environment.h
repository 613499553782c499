// ScopedEnvironment: unsets the named environment variables for one test and restores their
// previous values when it goes out of scope.
//
//   ScopedEnvironment environment{"HOME", "KONTAVIA_DATA_DIR"};
//   ScopedEnvironment::set("KONTAVIA_DATA_DIR", folder.string());
//
// Not thread-safe: the environment is process-wide, so only tests that run one at a time use it.
#pragma once

#include <cstdlib>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>

namespace kontavia::testing {

class ScopedEnvironment {
  public:
    ScopedEnvironment(std::initializer_list<const char*> names) {
        for (const char* name : names) {
            const char* value = std::getenv(name);
            saved_[name] = value ? std::optional<std::string>(value) : std::nullopt;
            unsetenv(name);
        }
    }
    ~ScopedEnvironment() {
        for (const auto& [name, value] : saved_) {
            if (value) {
                setenv(name.c_str(), value->c_str(), 1);
            } else {
                unsetenv(name.c_str());
            }
        }
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

    static void set(const char* name, const std::string& value) { setenv(name, value.c_str(), 1); }

  private:
    std::map<std::string, std::optional<std::string>> saved_;
};

}  // namespace kontavia::testing
