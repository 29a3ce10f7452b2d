// For tests of the dialogs' callers: the next dialogs that cannot be made, or shown.
#pragma once

namespace hostopen::testing {

// The next `count` dialog constructions raise DialogError.
void failCreations(int count);
// The next `count` modal runs raise DialogError before the dialog appears.
void failShows(int count);

}  // namespace hostopen::testing
