/*
 * Defines the shared hook table.
 */
#include "files/hooks.h"

// Null before any dynamic initializer runs, so entries set then survive.
constinit FileHooks filehooks{};
