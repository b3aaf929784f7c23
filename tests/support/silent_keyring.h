#pragma once
// A session bus of the test's own on which a Secret Service never answers (silent_secret_service): the
// keyring of a user whose unlock prompt nobody answers. Both end with the object.
#include "tests/support/private_session_bus.h"

#include <filesystem>
#include <string>

#include <sys/types.h>

namespace zandrel::test {

class SilentKeyring {
public:
    // Starts the bus and the service (the built program at `service`); ok() once the service owns its name.
    explicit SilentKeyring(const std::filesystem::path &service);
    ~SilentKeyring();
    SilentKeyring(const SilentKeyring &) = delete;
    SilentKeyring &operator=(const SilentKeyring &) = delete;

    bool ok() const { return bus_.ok() && ready_; }
    const std::string &busAddress() const { return bus_.address(); }

private:
    PrivateSessionBus bus_;
    pid_t pid_ = -1;
    bool ready_ = false;
};

} // namespace zandrel::test
