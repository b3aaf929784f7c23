#pragma once
// The automation server's registration with the session bus: a D-Bus service file in the user's own
// services folder, $XDG_DATA_HOME/dbus-1/services, that tells the bus to start the updater (with the
// switch "-Automation") when a client asks for "updater.Application" and nobody owns the name. Only the
// user's own folder is written: the session bus of another user, or the system bus, never starts it.
#include <filesystem>
#include <string>

namespace updater {

// The well-known name the updater owns on the session bus while it serves the automation object.
inline constexpr const char *kAutomationBusName = "updater.Application";

// $XDG_DATA_HOME/dbus-1/services/updater.Application.service (after the XDG rules of the moment).
std::filesystem::path automationServiceFile();

// The file's text for the program at this path; empty when the path cannot be written into a service
// file's Exec line safely (it is relative or holds a quote, a backslash or a line break).
std::string automationServiceText(const std::filesystem::path &program);

// Writes the service file for the program (folders made as needed, the file replaced atomically).
// Returns an empty string on success, else what went wrong.
std::string registerAutomationServer(const std::filesystem::path &program);

// Removes the service file; a missing file is success. Returns an empty string on success, else what went
// wrong.
std::string unregisterAutomationServer();

} // namespace updater
