#pragma once

// Ends the process once everything of ours is destroyed and stored: standard output and error are
// flushed, the leak check runs under the sanitizers, and the process exits without the libraries'
// exit handlers. Qt Multimedia 6.4 tears down its PulseAudio connection in an exit handler without
// holding the lock of its own PulseAudio thread, so an event of the sound server at that moment
// (another program's volume change, a device coming or going) aborts a program whose work is done.
[[noreturn]] void endProcess(int code);
