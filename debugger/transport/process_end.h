// Ending the whole debugger process where the logon asks for it (the logon window's Cancel, a
// host cached under another user). Every such end goes through one replaceable hook, so that a
// test can observe it without dying; the default flushes the C streams and ends the process at
// once with the code, as the platform's process end does, without running the other threads'
// clean-up.
#pragma once

using ProcessEndHook = void (*)(int exitCode);

// Installs a hook (null: the default) and answers the one it replaces.
ProcessEndHook setProcessEndHook(ProcessEndHook hook);
// Runs the hook; returns only when a replaced hook returns.
void endProcess(int exitCode);
