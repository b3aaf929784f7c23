#pragma once
// The user's session bus as the tray icon and its notifications reach it: never started for them (GIO's
// own lookup would launch a bus through X11 when there is none), and never waited for without a deadline.
#include <string>

typedef struct _GDBusConnection GDBusConnection;

// The session bus's address: the environment's, else the per-user socket; empty when there is none.
std::string sessionBusAddress();

// A new connection to the session bus (the caller owns the reference), or null with `error` set when
// there is no bus or it does not let the connection in within `deadlineMs` milliseconds.
GDBusConnection *connectSessionBus(int deadlineMs, std::string &error);
