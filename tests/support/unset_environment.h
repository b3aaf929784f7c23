#pragma once
// Unsets environment variables for the lifetime of the object and puts back the values they had.
#include <cstdlib>
#include <initializer_list>
#include <map>
#include <string>

namespace zandrel::test {

class UnsetEnvironment {
public:
    explicit UnsetEnvironment(std::initializer_list<const char *> names)
    {
        for (const char *name : names) {
            if (const char *value = std::getenv(name))
                saved_[name] = value;
            ::unsetenv(name);
        }
    }
    ~UnsetEnvironment()
    {
        for (const auto &[name, value] : saved_)
            ::setenv(name.c_str(), value.c_str(), 1);
    }
    UnsetEnvironment(const UnsetEnvironment &) = delete;
    UnsetEnvironment &operator=(const UnsetEnvironment &) = delete;

private:
    std::map<std::string, std::string> saved_;
};

} // namespace zandrel::test
