#include "commands/host_views.h"

HostViewEvents& hostviewevents() {
  static HostViewEvents events;
  return events;
}
