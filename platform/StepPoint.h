#pragma once
// Named points inside the program's multi-step file work (a restore, a rename that spans the
// database and INI files, an import). The program passes them and nothing happens; a test
// installs a hook that counts them and kills its forked child at the n-th one, so that every
// step of an operation is interrupted once.
namespace StepPoint {

using Hook = void (*)(const char *name);

// Called by the program between the steps of a multi-file change.
void reach(const char *name);
// Test seam; nullptr removes the hook.
void setHook(Hook hook);

} // namespace StepPoint
