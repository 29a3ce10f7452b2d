// The prompters' names for the host file dialog library's object list (platform/hostopen).
#pragma once

#include <hostopen/hostopen.h>

namespace prompters {
using hostopen::_OpnDlgParms;
using hostopen::chosenObjectNames;
using hostopen::HostObject;
using hostopen::HostObjectSource;
using hostopen::IFileQMWDialog;
using hostopen::setHostObjectSource;
}  // namespace prompters
