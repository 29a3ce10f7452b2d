/*
 * Gives callers the host view events kept inside the commandhooks table.
 */
#include "commands/host_views.h"
#include "commands/hooks.h"

HostViewEvents& hostviewevents() { return commandhooks.hostViews; }
